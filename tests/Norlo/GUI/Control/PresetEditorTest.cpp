/*
 * Drives a real PresetEditor through simulated clicks and keys and checks what the draft, the rows
 * and the callbacks show afterwards. PresetEditorFixture builds and shows the editor over a draft,
 * counts cancels and collects saved presets. Most actions go through click(), which lets the event
 * loop settle before the test reads the result; some tests call the editor's own methods to reach
 * states a click can't. Later tests turn reduced motion off to observe animations, or activate the
 * window to follow keyboard focus.
 */
#include <gtest/gtest.h>
#include <set>

#include <QAccessible>
#include <QLabel>
#include <QLineEdit>

#include "Norlo/GUI/Control/CurvePlot.h"
#include "Norlo/GUI/Control/CurvePlotGeometry.h"
#include "Norlo/GUI/Control/PresetEditor.h"
#include "Norlo/GUI/Control/PresetEditorControls.h"
#include "Norlo/GUI/Control/PresetEditorRows.h"
#include "Norlo/GUI/Control/SensorChooser.h"
#include "Norlo/GUI/Kit/Motion.h"
#include "Norlo/GUI/Kit/SegmentedRow.h"
#include "Norlo/GUI/Kit/Theme.h"
#include "support/Artefacts.h"
#include "support/LanguageGuard.h"
#include "support/WaitUntil.h"
#include "tests/Norlo/AppCore/Model/ModelHarness.h"
#include "tests/Norlo/GUI/Control/ControlTestSupport.h"
#include <QApplication>
#include <functional>

using namespace norlo;

namespace {

constexpr RpmRange range{1200, 5800};

// The draft stores a sensor by the first field, its name, while the tests find a chooser row by
// the second, such as "Tg0f".
const std::vector<SensorReading> editorReadings{
    {"CPU die average", "TC0D", 61, true}, {"GPU cluster", "Tg0f", 55, true}, {"SSD", "TH0x", 41, true}};

// An editor over a draft with the callbacks recorded.
struct PresetEditorFixture {
    // Members are built in this order, so the language is set before the editor creates its texts.
    test::LanguageGuard english{"en"};
    test::ModelHarness harness;
    std::vector<CustomPreset> saved;
    int cancels = 0;
    // Declared last, so it is destroyed first, while the settings and the list its callbacks write
    // to still exist.
    std::unique_ptr<PresetEditor> editor;

    explicit PresetEditorFixture(CustomPreset draft, bool isNew = false,
                                 std::vector<SensorReading> list = editorReadings) {
        // The callbacks capture this, so a fixture must stay at the address where it was built.
        editor = std::make_unique<PresetEditor>(
            std::move(draft), Theme::dark(), std::move(list), isNew, range, [this] { ++cancels; },
            [this](const CustomPreset& p) { saved.push_back(p); }, *harness.settings);
        // isVisible() is true only when the widget and its parents are shown, so the visibility
        // checks in the tests depend on this.
        editor->show();
        test::settle();
    }
    void click(QAbstractButton* button) {
        // A fatal assertion returns from click() only; the calling test records the failure and
        // carries on with its next line.
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        test::settle();
    }
    // The row is looked up afresh on each call, so the index means the present position: once row
    // 0 is removed, rule(0) is the former row 1. The pointer is dereferenced unchecked, so a test
    // should assert the row count first.
    PresetRuleRow& rule(std::size_t i) { return *editor->ruleRow(i); }
    PresetBurstRow& burst(std::size_t i) { return *editor->burstRow(i); }
};

// The base is left at its default, which is Balanced: a fresh editor has segment 1 selected.
CustomPreset named(const std::string& name) {
    CustomPreset p;
    p.id = Uuid::random();
    p.name = name;
    return p;
}

} // namespace

TEST(PresetEditorWidget, BaseCurveOrOwnCurve) {
    PresetEditorFixture f(named("Quiet"));
    PresetEditor& e = *f.editor;
    EXPECT_EQ(e.curveSectionTitle(), "BASE CURVE");
    EXPECT_EQ(e.modeButton()->text(), "Draw my own\u2026");
    EXPECT_FALSE(e.plotSection()->isVisible());
    EXPECT_EQ(e.baseRow()->selectedIndex(), 1);

    // With the own curve off, Cool changes only the base (and the summary).
    const auto drawnBefore = e.drawn().points;
    f.click(e.baseRow()->segmentButton(2));
    EXPECT_EQ(e.draft().base, FanPreset::cool);
    EXPECT_EQ(e.drawn().points, drawnBefore);
    // indexOf returns -1 when the text is absent, so "not -1" means the summary mentions it.
    EXPECT_NE(e.summaryText().indexOf("the Cool curve"), -1);

    // Cool is the base by now, yet the plot must open with the curve prepared when the editor was
    // built.
    f.click(e.modeButton());
    EXPECT_EQ(e.curveSectionTitle(), "CURVE");
    EXPECT_EQ(e.modeButton()->text(), "Use the preset");
    EXPECT_TRUE(e.plotSection()->isVisible());
    EXPECT_EQ(e.plot()->points(), drawnBefore) << "Balanced clamped into the range, not reset to the base";

    // With it on, a base replaces the drawing with that preset's points clamped into the grid.
    f.click(e.baseRow()->segmentButton(3));
    // Segment 3 gives a flat line at 5800, the top of the range, across the grid's full 30 to 100
    // degrees.
    EXPECT_EQ(e.drawn().points, (std::vector<CurvePoint>{{30, 5800}, {100, 5800}}));
    EXPECT_EQ(e.plot()->points(), e.drawn().points);

    // Drawn, turned off and saved: no curve; turned back on, the drawing is still there.
    f.click(e.modeButton());
    f.click(e.saveButton());
    ASSERT_EQ(f.saved.size(), 1U);
    EXPECT_FALSE(f.saved.back().curve);
    // The base is not clicked again here, so these points can only come from the drawing kept
    // while the own curve was off.
    f.click(e.modeButton());
    EXPECT_EQ(e.drawn().points, (std::vector<CurvePoint>{{30, 5800}, {100, 5800}}));
    f.click(e.saveButton());
    ASSERT_EQ(f.saved.size(), 2U) << "Save may be pressed again";
    EXPECT_EQ(f.saved.back().curve, e.drawn().points);
    EXPECT_EQ(f.saved.back().id, e.draft().id);
}

// A screen reader hears the base choices as a group named after their section, whichever title it has.
TEST(PresetEditorWidget, TheBaseChoicesAreAGroupNamedAfterTheirSection) {
    PresetEditorFixture f(named("Quiet"));
    PresetEditor& e = *f.editor;
    // Qt's accessibility cache owns the interface, so the test doesn't delete it. The same pointer
    // is read again after the mode switch, which shows that the name is looked up live.
    QAccessibleInterface* group = QAccessible::queryAccessibleInterface(e.baseRow());
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->role(), QAccessible::Grouping);
    EXPECT_EQ(group->text(QAccessible::Name), "BASE CURVE");
    ASSERT_EQ(group->childCount(), 4);
    EXPECT_EQ(group->child(0)->text(QAccessible::Name), "Silent");
    // Child 1 is Balanced, the default base, so the selection is exposed as a checked state as
    // well.
    EXPECT_TRUE(group->child(1)->state().checked);
    f.click(e.modeButton());
    EXPECT_EQ(group->text(QAccessible::Name), "CURVE");
}

TEST(PresetEditorWidget, PlotDoubleClicksAddUpToSixPointsAndKeepTwo) {
    CustomPreset draft = named("Drawn");
    draft.curve = std::vector<CurvePoint>{{30, 0}, {56, 900}, {74, 2800}, {95, 9000}};
    PresetEditorFixture f(draft);
    PresetEditor& e = *f.editor;
    // The geometry below is computed from the plot's size at this moment; resizing after that
    // would put the double-clicks in the wrong places.
    e.resize(e.sizeHint());
    test::settle();
    EXPECT_EQ(e.curveSectionTitle(), "CURVE");
    EXPECT_EQ(e.plot()->points(), *draft.curve) << "shown exactly, unclamped";

    CurvePlot* plot = e.plot();
    const CurvePlotGeometry g(plot->plotSize(), e.drawn().grid.rpmMax);
    // Near the top of the plot, well away from the dots.
    const auto at = [&](double temp) { return (plot->areaOrigin() + QPointF(g.x(temp), 4)).toPoint(); };
    // The draft starts with four points, so 40 and 65 bring it to six and 85 has to be ignored.
    for (double temp : {40.0, 65.0, 85.0}) {
        QTest::mouseDClick(plot, Qt::LeftButton, Qt::NoModifier, at(temp));
        test::settle();
    }
    EXPECT_EQ(e.drawn().points.size(), 6U) << "the third double-click would be the seventh point";

    // The first point is read anew in each round because the previous one may just have been
    // removed. Four rounds take six points down to two; the last two rounds must change nothing.
    for (int i = 0; i < 6; ++i) {
        const CurvePoint first = e.drawn().points.front();
        const QPointF dot = plot->areaOrigin() + QPointF(g.x(first.temp), g.y(first.rpm));
        QTest::mouseDClick(plot, Qt::LeftButton, Qt::NoModifier, dot.toPoint());
        test::settle();
    }
    EXPECT_EQ(e.drawn().points.size(), 2U) << "the last two points stay";
}

TEST(PresetEditorWidget, RuleRowsEditTheDraft) {
    // The empty list replaces the default readings, so a new rule has no sensor to take from it.
    PresetEditorFixture f(named("Rules"), true, {});
    PresetEditor& e = *f.editor;
    EXPECT_EQ(e.titleText(), "New preset");
    f.click(e.addRuleButton());
    ASSERT_EQ(e.ruleRowCount(), 1U);
    EXPECT_EQ(e.draft().rules[0].sensor, "CPU die average") << "no editorReadings: the fallback sensor";
    EXPECT_EQ(e.titleText(), "Edit preset");
    f.click(e.addRuleButton());
    f.click(e.addRuleButton());
    ASSERT_EQ(e.ruleRowCount(), 3U);
    // Only the first row leads with "When"; the rows after it show their join to the row before.
    EXPECT_TRUE(f.rule(0).whenLabel()->isVisible());
    EXPECT_FALSE(f.rule(0).joinToggle()->isVisible());
    EXPECT_FALSE(f.rule(2).whenLabel()->isVisible());

    // The join of row 2: AND in accent, OR in wheat, and back.
    JoinToggle* join = f.rule(2).joinToggle();
    EXPECT_EQ(join->text(), "AND");
    EXPECT_EQ(join->ink(), Theme::dark().accent);
    f.click(join);
    EXPECT_EQ(e.draft().rules[2].join, RuleJoin::or_);
    EXPECT_EQ(join->text(), "OR");
    EXPECT_EQ(join->ink(), Theme::dark().wheat);
    f.click(join);
    EXPECT_EQ(e.draft().rules[2].join, RuleJoin::and_);
    f.click(f.rule(1).joinToggle());

    // The comparison flips; the steppers step and stop at their bounds.
    EditorChip* op = f.rule(0).comparisonChip();
    EXPECT_EQ(op->text(), "rises above");
    EXPECT_EQ(op->textColor(), Theme::dark().accent);
    f.click(op);
    EXPECT_EQ(e.draft().rules[0].op, RuleOp::below);
    EXPECT_EQ(op->text(), "falls below");
    EXPECT_EQ(f.rule(0).sensorChip()->textColor(), Theme::dark().textPrimary);

    // Only the display changes with the unit; the draft stays in Celsius. 80 reads 176°F, one step
    // makes it 177°F, stored as about 80.56, and back in Celsius that reads 81°C.
    f.harness.settings->setTemperatureUnit(TemperatureUnit::fahrenheit);
    test::settle();
    EXPECT_EQ(f.rule(0).temperatureStepper()->valueText(), "176°F");
    f.click(f.rule(0).temperatureStepper()->upButton());
    EXPECT_NEAR(e.draft().rules[0].value, 80.5556, 1e-4);
    EXPECT_EQ(f.rule(0).temperatureStepper()->valueText(), "177°F");
    f.harness.settings->setTemperatureUnit(TemperatureUnit::celsius);
    test::settle();
    EXPECT_EQ(f.rule(0).temperatureStepper()->valueText(), "81°C");

    // From 4200, sixteen presses of 100 reach 5800; the remaining four must leave it there.
    for (int i = 0; i < 20; ++i) {
        f.click(f.rule(1).speedStepper()->upButton());
    }
    EXPECT_EQ(e.draft().rules[1].rpm, 5800);
    EXPECT_EQ(f.rule(1).speedStepper()->valueText(), "5,800 RPM");
    EXPECT_TRUE(f.rule(1).speedStepper()->upButton()->isEnabled()) << "no disabled state at a bound";
    // One press down leaves the bound at once: the extra presses above were dropped, not stored
    // up.
    f.click(f.rule(1).speedStepper()->downButton());
    EXPECT_EQ(e.draft().rules[1].rpm, 5700);

    // Removing row 0: the former row 1 leads with "When"; its stored join (OR) stays.
    const PresetRule formerSecond = e.draft().rules[1];
    f.click(f.rule(0).removeButton());
    ASSERT_EQ(e.ruleRowCount(), 2U);
    EXPECT_EQ(e.draft().rules[0], formerSecond);
    EXPECT_EQ(e.draft().rules[0].join, RuleJoin::or_);
    EXPECT_TRUE(f.rule(0).whenLabel()->isVisible());
    EXPECT_FALSE(f.rule(0).joinToggle()->isVisible());

    // The summary follows the rules.
    EXPECT_NE(e.summaryText().indexOf("AND groups conditions"), -1);
}

TEST(PresetEditorWidget, OneSensorChooserAtATimeAndAPickStoresTheName) {
    CustomPreset draft = named("Pick");
    // All three rules start on the same sensor, so a pick that reached the wrong row would stand
    // out.
    draft.rules = {PresetEditorRules::newRule(editorReadings), PresetEditorRules::newRule(editorReadings),
                   PresetEditorRules::newRule(editorReadings)};
    PresetEditorFixture f(draft);
    PresetEditor& e = *f.editor;
    f.click(f.rule(0).sensorChip());
    EXPECT_EQ(e.choosing(), 0U);
    SensorChooser* first = e.openChooserView();
    ASSERT_NE(first, nullptr);

    // Opening row 2 while row 0 is still choosing replaces that chooser, so choosing() moves from
    // 0 to 2. After this, first is only compared as an address and never dereferenced, as its
    // widget may be gone.
    e.openChooser(2);
    test::settle();
    EXPECT_EQ(e.choosing(), 2U);
    SensorChooser* third = e.openChooserView();
    ASSERT_NE(third, nullptr);
    EXPECT_NE(third, first);

    third->setQuery("gpu"); // a query unfolds every group
    // The row is found by its key, but the draft must receive the name "GPU cluster".
    QWidget* gpu = third->row("Tg0f");
    ASSERT_NE(gpu, nullptr);
    QTest::mouseClick(gpu, Qt::LeftButton, Qt::NoModifier, gpu->rect().center());
    test::settle();
    EXPECT_EQ(e.draft().rules[2].sensor, "GPU cluster");
    EXPECT_EQ(f.rule(2).sensorChip()->text(), "GPU cluster");
    EXPECT_FALSE(e.choosing());
    EXPECT_EQ(e.openChooserView(), nullptr);
    EXPECT_EQ(e.draft().rules[0].sensor, "CPU die average");

    // A stored name no reading has is shown as it is.
    e.pickSensor(1, "Heatsink left");
    test::settle();
    EXPECT_EQ(f.rule(1).sensorChip()->text(), "Heatsink left");
}

TEST(PresetEditorWidget, ControlsOfAnEntryThatIsGoneChangeNothing) {
    CustomPreset draft = named("Gone");
    draft.rules = {PresetEditorRules::newRule(editorReadings), PresetEditorRules::newRule(editorReadings)};
    draft.timed = {PresetEditorRules::newBurst(range)};
    PresetEditorFixture f(draft);
    PresetEditor& e = *f.editor;
    // The chooser of row 1 is open when row 1 goes; a pick that still arrives from it is ignored.
    e.openChooser(1);
    test::settle();
    SensorChooser* chooser = e.openChooserView();
    ASSERT_NE(chooser, nullptr);
    chooser->setQuery("ssd");
    // The row widget is fetched while the chooser is still open, because afterwards there is no
    // view to ask for it.
    QWidget* ssd = chooser->row("TH0x");
    ASSERT_NE(ssd, nullptr);
    // The click below follows with no settle() between, so the chooser's row has to outlive this
    // call. The pointer is not used again after settle().
    e.removeRule(1);
    EXPECT_FALSE(e.choosing());
    QTest::mouseClick(ssd, Qt::LeftButton, Qt::NoModifier, ssd->rect().center());
    test::settle();
    ASSERT_EQ(e.draft().rules.size(), 1U);
    EXPECT_EQ(e.draft().rules[0].sensor, "CPU die average");

    // One rule and one burst are left, so index 1 is just past the end of both lists. Every call
    // below must return without a change, and openChooser(1) must not leave a row marked as
    // choosing.
    const CustomPreset before = e.draft();
    e.toggleJoin(1);
    e.flipComparison(1);
    e.stepRuleTemperature(1, +1);
    e.stepRuleSpeed(1, -1);
    e.removeRule(1);
    e.openChooser(1);
    e.pickSensor(1, "SSD");
    e.stepMinutes(1, +1);
    e.stepSeconds(1, +1);
    e.stepBurstSpeed(1, +1);
    e.removeBurst(1);
    test::settle();
    EXPECT_EQ(e.draft(), before);
    EXPECT_FALSE(e.choosing());
}

TEST(PresetEditorWidget, BurstRowsStepAndRemove) {
    PresetEditorFixture f(named("Bursts"));
    PresetEditor& e = *f.editor;
    EXPECT_EQ(e.burstRowCount(), 0U);
    for (int i = 0; i < 3; ++i) {
        f.click(e.addBurstButton());
    }
    // Checked fatally, because burst(i) dereferences the row and a missing one would crash the
    // test.
    ASSERT_EQ(e.burstRowCount(), 3U);
    EXPECT_EQ(f.burst(0).minutesStepper()->valueText(), "10 min");
    EXPECT_EQ(f.burst(0).secondsStepper()->valueText(), "20 s");
    EXPECT_EQ(f.burst(0).speedStepper()->valueText(), "4,000");

    // Only row 1 is stepped: 10 minutes become 11, 20 seconds become 15, and 4000 becomes 4100.
    f.click(f.burst(1).minutesStepper()->upButton());
    f.click(f.burst(1).secondsStepper()->downButton());
    f.click(f.burst(1).speedStepper()->upButton());
    EXPECT_EQ(e.draft().timed[1].everyMinutes, 11);
    EXPECT_EQ(e.draft().timed[1].forSeconds, 15);
    EXPECT_EQ(e.draft().timed[1].rpm, 4100);
    EXPECT_EQ(f.burst(1).minutesStepper()->valueText(), "11 min");
    // Three presses take 20 down to 5 by way of 15 and 10; the last two must stay there.
    for (int i = 0; i < 5; ++i) {
        f.click(f.burst(2).secondsStepper()->downButton());
    }
    EXPECT_EQ(e.draft().timed[2].forSeconds, 5);

    // Both are copied before the removal shifts the list, so the comparison covers every field and
    // the order.
    const TimedRule second = e.draft().timed[1];
    const TimedRule third = e.draft().timed[2];
    f.click(f.burst(0).removeButton());
    ASSERT_EQ(e.burstRowCount(), 2U);
    EXPECT_EQ(e.draft().timed, (std::vector<TimedRule>{second, third}));
    EXPECT_EQ(f.burst(0).minutesStepper()->valueText(), "11 min");
    // The former second burst now leads the list, so the summary spells out its numbers and counts
    // the other.
    EXPECT_NE(e.summaryText().indexOf("Every 11 min the fans run at 4,100 for 15s (+1 more)"), -1);
}

// From the keyboard: Return in the name field saves (Save is the sheet's default button), and Return on a
// focused button presses that one.
TEST(PresetEditorWidget, ReturnSavesFromTheNameFieldAndPressesAFocusedButton) {
    PresetEditorFixture f(named("Before"));
    PresetEditor& e = *f.editor;
    // Qt delivers keyboard focus only in the active window, so setFocus() would not take effect
    // before this.
    QApplication::setActiveWindow(&e);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&e));
    e.nameField()->setFocus(Qt::TabFocusReason);
    // With the old name selected, typing replaces it; otherwise the result would contain "Before"
    // as well.
    e.nameField()->selectAll();
    QTest::keyClicks(e.nameField(), "After");
    QTest::keyClick(e.nameField(), Qt::Key_Return);
    ASSERT_EQ(f.saved.size(), 1U);
    EXPECT_EQ(f.saved[0].name, "After");
    e.cancelButton()->setFocus(Qt::TabFocusReason);
    // The keypad's Enter must press Cancel, which has the focus, and not Save; the save count
    // stays at one.
    QTest::keyClick(e.cancelButton(), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(f.cancels, 1);
    EXPECT_EQ(f.saved.size(), 1U);
}

TEST(PresetEditorWidget, SaveHandsOnePresetAndCancelNone) {
    CustomPreset draft = named("Before");
    draft.base = FanPreset::silent;
    PresetEditorFixture f(draft);
    PresetEditor& e = *f.editor;
    // The editable field and the plain text label exclude each other; the snapshot test checks the
    // opposite pair.
    ASSERT_NE(e.nameField(), nullptr);
    EXPECT_EQ(e.nameText(), nullptr);
    // Both buttons run the same cancel callback. Neither closes the editor for good here, so the
    // test can go on using it.
    f.click(e.cancelButton());
    f.click(e.closeButton());
    EXPECT_EQ(f.cancels, 2);
    EXPECT_TRUE(f.saved.empty());

    // Spaces alone count as no name, so the default is saved while id and base pass through
    // untouched.
    e.nameField()->selectAll();
    QTest::keyClicks(e.nameField(), "   ");
    f.click(e.saveButton());
    ASSERT_EQ(f.saved.size(), 1U);
    EXPECT_EQ(f.saved[0].name, "Untitled");
    EXPECT_EQ(f.saved[0].id, draft.id);
    EXPECT_EQ(f.saved[0].base, FanPreset::silent);

    e.nameField()->selectAll();
    QTest::keyClicks(e.nameField(), "  Night  ");
    f.click(e.saveButton());
    ASSERT_EQ(f.saved.size(), 2U);
    EXPECT_EQ(f.saved[1].name, "  Night  ");
    EXPECT_EQ(f.cancels, 2);
}

TEST(PresetEditorWidget, SnapshotModeShowsTheNameAsText) {
    // The variable is set only while the editor is being built. snapshotMode() still returns true
    // after it is cleared, so the mode is fixed at construction. Clearing it before the first
    // assertion keeps a failure from leaving it set for later tests.
    qputenv("NORLO_SNAPSHOT", "");
    CustomPreset draft = named("Dust purge");
    draft.curve = std::vector<CurvePoint>{{30, 1400}, {55, 1900}, {75, 3200}, {95, 5200}};
    draft.rules = {PresetEditorRules::newRule(editorReadings)};
    draft.timed = {PresetEditorRules::newBurst(range)};
    PresetEditorFixture f(draft);
    qunsetenv("NORLO_SNAPSHOT");
    PresetEditor& e = *f.editor;
    EXPECT_TRUE(e.snapshotMode());
    EXPECT_EQ(e.nameField(), nullptr);
    ASSERT_NE(e.nameText(), nullptr);
    EXPECT_EQ(e.nameText()->text(), "Dust purge");
    // In pictures the chooser never opens.
    e.openChooser(0);
    test::settle();
    EXPECT_EQ(e.openChooserView(), nullptr);

    // The sheet is given its preferred size before the picture is taken, so the width check below
    // is about the editor's own choice.
    e.resize(e.sizeHint());
    const QImage image = e.grab().toImage();
    image.save(QString::fromStdString(test::artefactPath("preset-editor-test.png")));
    EXPECT_EQ(e.width(), PresetEditor::sheetWidth);
    EXPECT_TRUE(test::near(image.pixelColor(4, 4), Theme::dark().card)) << "the sheet is card-filled";
}

TEST(PresetEditorWidget, ChipsCutLongNamesInTheMiddleAndSteppersGrow) {
    test::LanguageGuard english("en");
    const QString longName = "Thermal sensor of the left heat pipe near the rear exhaust vent";
    // 210 limits the text alone; padding and the chevron are added on top, as the sum below shows.
    // The comparison chip passes no limit and no chevron.
    EditorChip sensor(longName, Theme::dark(), std::nullopt, 210, true);
    EditorChip comparison(longName, Theme::dark(), Theme::dark().accent, std::nullopt, false);
    EXPECT_LE(sensor.sizeHint().width(),
              2 * EditorChip::padding + 210 + EditorChip::chevronSpacing + EditorChip::chevronSize + 1);
    EXPECT_GT(comparison.sizeHint().width(), sensor.sizeHint().width()) << "no limit: the whole text";
    sensor.resize(sensor.sizeHint());
    // The start and the end must both survive, which only a cut in the middle can give.
    const QString shown = sensor.shownText();
    EXPECT_TRUE(shown.startsWith("Thermal")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("vent")) << shown.toStdString();
    EXPECT_NE(shown, longName);
    sensor.resize(120, 28); // a row short of room: still cut in the middle
    EXPECT_TRUE(sensor.shownText().endsWith("vent"));

    EditorChip shortChip("SSD", Theme::dark(), std::nullopt, 210, true);
    EXPECT_LT(shortChip.sizeHint().width(), 100) << "a short name keeps its natural width";

    // Both steppers get the same 74, so the wider hint shows that this number is no upper limit on
    // the width.
    EditorStepper narrow(EditorStepper::Kind::burst, "10 min", 74, Theme::dark());
    EditorStepper wide(EditorStepper::Kind::burst, "10000000 min", 74, Theme::dark());
    EXPECT_GT(wide.sizeHint().width(), narrow.sizeHint().width()) << "a long value widens, never cut";
}

TEST(PresetEditorWidget, NewRowsAndThePlotUnfoldUnlessMotionIsReduced) {
    PresetEditorFixture f(named("Motion"));
    PresetEditor& e = *f.editor;
    f.click(e.addBurstButton());
    ASSERT_EQ(e.burstRowCount(), 1U);
    EXPECT_EQ(e.burstRow(0)->height(), PresetBurstRow::rowHeight) << "reduce motion: at once";

    // Motion is reduced up to this point, so the first row stood at full height at once. The
    // override lasts to the end of the test.
    ReduceMotionOverride off(false);
    f.click(e.addBurstButton());
    ASSERT_EQ(e.burstRowCount(), 2U);
    PresetBurstRow* row = e.burstRow(1);
    EXPECT_LT(row->maximumHeight(), PresetBurstRow::rowHeight) << "starts folded";
    // Minimum and maximum must both reach the row height: an animation that released only one
    // would leave the row stretchable. Events are processed inside the check so that the
    // animation's timers can fire while waiting.
    const auto settled = [&] {
        QCoreApplication::processEvents();
        return row->minimumHeight() == PresetBurstRow::rowHeight &&
               row->maximumHeight() == PresetBurstRow::rowHeight;
    };
    EXPECT_TRUE(test::waitUntil(settled)) << "ends at the row's own fixed height";

    f.click(e.modeButton());
    EXPECT_TRUE(e.plotSection()->isVisible());
    EXPECT_TRUE(test::waitUntil([&] {
        QCoreApplication::processEvents();
        // QWIDGETSIZE_MAX is Qt's value for "no maximum", so the section is no longer held at an
        // animated height.
        return e.plotSection()->maximumHeight() == QWIDGETSIZE_MAX;
    })) << "the plot section gets its full height back";
}

// The join toggle's word cross-fades in the editor's spring while its outline's colour moves from accent
// to wheat; under reduce motion the flip is immediate.
TEST(PresetEditorWidget, TheJoinFlipsInTheSpring) {
    PresetEditorFixture f(named("Join"), true, {});
    PresetEditor& e = *f.editor;
    f.click(e.addRuleButton());
    f.click(e.addRuleButton());
    JoinToggle* join = f.rule(1).joinToggle();
    ASSERT_EQ(join->text(), "AND");

    // Declared after the rows are added, so that only the flip is animated.
    ReduceMotionOverride motion(false);
    f.click(join);
    // The word changes at once; only its appearance lags behind, as change() shows.
    EXPECT_EQ(join->text(), "OR");
    // The spring's own timer may already have stepped it on a slow run: it has left AND, not reached OR.
    const double start = join->change();
    EXPECT_LT(start, 1) << "it starts from AND";
    EXPECT_FALSE(join->changeSpring().isSettled());
    // The spring is moved forward by hand, so the midpoint and the end don't depend on how fast
    // the test runs. The large second step must land on exactly 1.
    join->changeSpring().advance(0.1);
    EXPECT_GT(join->change(), start);
    EXPECT_LT(join->change(), 1);
    join->changeSpring().advance(5);
    EXPECT_EQ(join->change(), 1);
    // At rest the outline is wheat itself.
    const QImage image = join->grab().toImage();
    // Row 0 at half the width lies on the outline's top edge, clear of the word.
    EXPECT_TRUE(test::near(image.pixelColor(join->width() / 2, 0), Theme::dark().wheat, 40))
        << image.pixelColor(join->width() / 2, 0).name().toStdString();

    // Reduced motion now applies on top of the earlier override. After the flip back to AND,
    // change() is again 1: it measures progress towards the current word, not which word that is.
    ReduceMotionOverride still(true);
    f.click(join);
    EXPECT_EQ(join->text(), "AND");
    EXPECT_EQ(join->change(), 1);
    EXPECT_TRUE(join->changeSpring().isSettled());
}

// However the chooser goes away without a pick, the same chip opens it again, with its search field
// ready for typing.
TEST(PresetEditorWidget, TheChipOpensTheChooserAgainAfterItWasDismissed) {
    CustomPreset draft = named("Dismiss");
    draft.rules = {PresetEditorRules::newRule(editorReadings)};
    struct Case {
        const char* how;
        // The chooser sits inside a popup, so the dismissal acts on its window and not on the
        // chooser itself.
        std::function<void(QWidget* popup)> dismiss;
    };
    const Case cases[] = {
        {"Escape", [](QWidget* popup) { QTest::keyClick(popup, Qt::Key_Escape); }},
        {"a click outside", [](QWidget* popup) { popup->close(); }},
    };
    // A new editor for each way of closing, so one case can't leave anything behind for the next.
    for (const Case& c : cases) {
        PresetEditorFixture f(draft);
        PresetEditor& e = *f.editor;
        // The first round opens and dismisses the chooser; the second proves that the chip still
        // works after that. The view is fetched again in each round because the earlier one may be
        // gone.
        for (int round = 0; round < 2; ++round) {
            f.click(f.rule(0).sensorChip());
            SensorChooser* chooser = e.openChooserView();
            ASSERT_NE(chooser, nullptr) << c.how << ", round " << round;
            EXPECT_EQ(QApplication::focusWidget(), chooser->searchField()) << c.how;
            c.dismiss(chooser->window());
            test::settle();
            EXPECT_EQ(e.openChooserView(), nullptr) << c.how;
            EXPECT_FALSE(e.choosing()) << c.how;
        }
        EXPECT_EQ(e.draft().rules[0].sensor, "CPU die average") << c.how << ": nothing was picked";
    }
}

// Tab follows what is seen, also through rows added later: each row's controls come before its add
// button, the bursts before the rules, and the footer last.
TEST(PresetEditorWidget, TabWalksTheRowsInTheOrderSeen) {
    PresetEditorFixture f(named("Order"), false);
    PresetEditor& e = *f.editor;
    QApplication::setActiveWindow(&e);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&e));
    // The rows are added in a different order from the one seen, so a tab order that merely
    // followed creation would fail.
    f.click(e.addRuleButton());
    f.click(e.addBurstButton());
    f.click(e.addRuleButton());
    ASSERT_EQ(e.ruleRowCount(), 2U);
    ASSERT_EQ(e.burstRowCount(), 1U);
    // Where each control sits in what is seen.
    const std::vector<QWidget*> parts = {&f.burst(0),       e.addBurstButton(), &f.rule(0),    &f.rule(1),
                                         e.addRuleButton(), e.cancelButton(),   e.saveButton()};
    // A control inside a row counts as that row. The result is -1 for whatever lies outside the
    // listed parts, such as the name field above the rows.
    const auto partOf = [&](QWidget* w) -> int {
        for (std::size_t i = 0; i < parts.size(); ++i) {
            if (parts[i] == w || parts[i]->isAncestorOf(w)) {
                return int(i);
            }
        }
        return -1;
    };
    // Focus starts at part 1, so walking back has to pass through the burst row before it leaves
    // the listed parts.
    e.addBurstButton()->setFocus(Qt::TabFocusReason);
    // Back to the first control before the rows, then forward through all of them.
    while (partOf(QApplication::focusWidget()) != -1) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    }
    int reached = -1;
    std::set<int> visited;
    // Tab wraps around at the end of a window, so the limit of 40 stops the loop if Save is never
    // reached.
    for (int i = 0; i < 40 && QApplication::focusWidget() != e.saveButton(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        const int part = partOf(QApplication::focusWidget());
        // Equal is allowed, since a row holds several controls. Once a part has been reached, a
        // control outside the list gives -1 and fails here too.
        ASSERT_GE(part, reached) << "went back from part " << reached << " to " << part;
        reached = part;
        visited.insert(part);
    }
    EXPECT_EQ(QApplication::focusWidget(), e.saveButton());
    // The order check alone would pass if a row were skipped, so all seven parts must also have
    // been visited.
    EXPECT_EQ(visited.size(), parts.size()) << "every row is reached on the way";
}
