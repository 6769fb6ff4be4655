/*
 * Checks the panel's tabs at two levels: the rules that turn temperatures, speeds and slot names
 * into figures and rows, and the widgets that show them. The widget tests build a model from a
 * harness, hand it to a tab, row, bar or card, then click, change settings or emit the model's
 * signals and read the result back from model or widget. Motion is either switched off or stepped
 * by hand through the springs, so no test waits for an animation. Harness, model and widgets are
 * declared in that order, so that the widgets are destroyed before the model they refer to.
 */
#include <clocale>
#include <cmath>
#include <functional>
#include <regex>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QFontMetricsF>
#include <QTest>

#include <gtest/gtest.h>

#include "Norlo/GUI/Identity/LiveImpeller.h"
#include "Norlo/GUI/Kit/Fonts.h"
#include "Norlo/GUI/Kit/Motion.h"
#include "Norlo/GUI/Kit/Presence.h"
#include "Norlo/GUI/Kit/WindLines.h"
#include "Norlo/GUI/Panel/PanelCard.h"
#include "Norlo/GUI/Panel/PanelTabRules.h"
#include "Norlo/GUI/Panel/PanelTabs.h"
#include "support/CommaLocale.h"
#include "support/Fans.h"
#include "support/LanguageGuard.h"
#include "support/PaintedWidgets.h"
#include "tests/Norlo/AppCore/Model/ModelHarness.h"
#include "tests/Norlo/GUI/Control/ControlTestSupport.h"

using namespace norlo;

namespace {

// Takes the key before the name, while SensorReading stores the name first; the calls below
// therefore read as key, name, degrees Celsius.
SensorReading reading(const char* key, const char* name, double temp) {
    return SensorReading{name, key, temp, true};
}

using test::fan;

} // namespace

TEST(PanelTabRulesTest, OverviewFigures) {
    // The figures in this test are expected with a decimal point while this guard is in place. The
    // comma comes with the interface language, as the German case of the next test shows.
    test::CommaLocale comma;
    // With no sensors the figure rests on the second argument alone: 70 gives 82.
    EXPECT_EQ(OverviewFigures::hottest({}, 70), 82);
    // Headroom is the distance to 100 degrees Celsius: 100 - 82 = 18.
    EXPECT_EQ(OverviewFigures::headroomText(82, TemperatureUnit::celsius), "18.0\u00B0C");
    // A difference is scaled but not shifted by 32: 18 × 1.8 = 32.4.
    EXPECT_EQ(OverviewFigures::headroomText(82, TemperatureUnit::fahrenheit), "32.4\u00B0F");
    EXPECT_EQ(OverviewFigures::headroomText(76.5, TemperatureUnit::celsius), "23.5\u00B0C");
    // The input is Celsius in either unit, so 104 is already past the limit. The headroom stops at
    // zero and does not become -7.2.
    EXPECT_EQ(OverviewFigures::headroomText(104, TemperatureUnit::fahrenheit), "0.0\u00B0F");
    EXPECT_EQ(OverviewFigures::headroomText(100, TemperatureUnit::celsius), "0.0\u00B0C");
    // These three points fit one line, 18 W at 62 degrees and 0.42 W more per degree: ten degrees
    // more add 4.2 W.
    EXPECT_EQ(fixedOneDecimal(estimatedWatts(62)), "18.0");
    EXPECT_EQ(fixedOneDecimal(estimatedWatts(72)), "22.2");
    // The estimate is not held at zero: 18 - 52 × 0.42 = -3.84, shown as -3.8.
    EXPECT_EQ(fixedOneDecimal(estimatedWatts(10)), "-3.8");
    EXPECT_EQ(fixedOneDecimal(NAN), "\u2014");
    std::vector<double> series(100);
    for (size_t i = 0; i < series.size(); ++i) {
        // Each sample holds its own index, so a value in the result tells where it came from.
        series[i] = double(i);
    }
    const auto last = lastSamples(series, 70);
    ASSERT_EQ(last.size(), 70u);
    // The newest samples are kept, in order: 100 - 70 = 30 is the first index left.
    EXPECT_EQ(last.front(), 30);
    // A series shorter than the window comes back whole, without padding.
    EXPECT_EQ(lastSamples({1, 2}, 70).size(), 2u);
}

// The power tile is a draw in watts, not the power-supply sensors that share its English word; its
// figure takes the language's decimal separator like every other figure on screen.
TEST(PanelTabRulesTest, StatTilesReadInTheInterfaceLanguage) {
    test::ModelHarness h;
    auto model = h.make();
    struct Case {
        const char* language;
        std::vector<std::string> labels;
        // A regular expression matched against the whole value: it fixes the sign, the separator
        // and the space before the unit, and leaves the number itself open.
        const char* power;
    } cases[] = {
        {"en", {"CPU", "GPU", "Battery", "Power"}, R"(-?\d+\.\dW)"},
        {"de", {"CPU", "GPU", "Batterie", "Leistung"}, R"(-?\d+,\d W)"},
    };
    for (const Case& c : cases) {
        test::LanguageGuard language(c.language);
        const auto tiles = FansTabValues::tiles(*model, TemperatureUnit::celsius);
        // Must hold before the loop, which uses the tile's index to look up one of the four
        // labels, and before tiles[3] is read.
        ASSERT_EQ(tiles.size(), 4u);
        for (size_t i = 0; i < tiles.size(); ++i) {
            EXPECT_EQ(tiles[i].label, c.labels[i]) << c.language;
        }
        EXPECT_TRUE(std::regex_match(tiles[3].value, std::regex(c.power)))
            << c.language << " " << tiles[3].value;
    }
    // The guards of the loop have ended by now, so this one alone sets the language. The same 18
    // degrees as in the figures test now carry a comma.
    test::LanguageGuard german("de");
    EXPECT_EQ(OverviewFigures::headroomText(82, TemperatureUnit::celsius), "18,0\u00B0C");
}

// Readings are gathered into one row per section. The row names the section's hottest reading and
// counts the others, so three CPU sensors give one row with "+2".
TEST(PanelTabRulesTest, SensorRowsBySection) {
    test::LanguageGuard english("en");
    EXPECT_TRUE(SensorRow::of({}, TemperatureUnit::celsius).empty());
    const std::vector<SensorReading> sensors = {
        reading("Tp01", "CPU Performance Core 1", 61), reading("Tp05", "CPU Performance Core 2", 64),
        reading("Tp09", "CPU Performance Core 3", 64), // equal to the hottest: the first one is named
        reading("Tg05", "GPU Cluster 1", 55),          reading("TB0T", "Battery", 31),
    };
    const auto rows = SensorRow::of(sensors, TemperatureUnit::celsius);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].group, SensorGroup::cpu);
    EXPECT_EQ(rows[0].count, "+2");
    EXPECT_EQ(rows[0].hottestName, SensorNaming::display("CPU Performance Core 2"));
    // A section with a single reading shows no count at all, not "+0".
    EXPECT_EQ(rows[1].count, "");
    EXPECT_EQ(rows[2].group, SensorGroup::battery);
    // A reading that is not a number neither leads its section nor breaks the order.
    const auto withNan =
        SensorRow::of({reading("Tp01", "A", NAN), reading("Tp05", "B", 50)}, TemperatureUnit::celsius);
    ASSERT_EQ(withNan.size(), 1u);
    EXPECT_EQ(withNan[0].hottestName, SensorNaming::display("B"));
    // The reading without a number cannot lead, but it still counts as one of the section's
    // sensors: two readings, one named, one more.
    EXPECT_EQ(withNan[0].count, "+1");
}

TEST(PanelTabRulesTest, FanTilesAndFractions) {
    test::ModelHarness h;
    auto model = h.make();
    // A temperature, unlike headroom, does get the offset: 50 × 1.8 + 32 = 122.
    EXPECT_EQ(FansTabValues::wholeDegrees(50, TemperatureUnit::fahrenheit), "122\u00B0");
    // The degree sign stays even when a dash stands in for the number.
    EXPECT_EQ(FansTabValues::wholeDegrees(NAN, TemperatureUnit::celsius), "\u2014\u00B0");
    // The pair is the left and right airflow speed: zeros without fans, a lone fan's speed on both
    // sides, and from three fans the first two.
    EXPECT_EQ(FansTabValues::airflowSpeeds({}), (std::pair<double, double>{0, 0}));
    EXPECT_EQ(FansTabValues::airflowSpeeds({1200}), (std::pair<double, double>{1200, 1200}));
    EXPECT_EQ(FansTabValues::airflowSpeeds({1200, 1400, 1600}), (std::pair<double, double>{1200, 1400}));
    struct Case {
        double rpm, min, max, fraction;
    };
    // A fraction is the speed's place within the fan's range, held to 0…1: (3700 - 1200) / 5000 =
    // 0.5, while 9000 gives 1 and a stopped fan 0. A range of no width cannot be divided by, so a
    // speed that reaches it counts as full and one below it as empty. A speed that is not a number
    // gives 0, so no NaN gets into the bar's geometry.
    for (const Case& c : std::initializer_list<Case>{{1200, 1200, 6200, 0},
                                                     {3700, 1200, 6200, 0.5},
                                                     {9000, 1200, 6200, 1},
                                                     {0, 1200, 6200, 0},
                                                     {2000, 2000, 2000, 1},
                                                     {1999, 2000, 2000, 0},
                                                     {NAN, 1200, 6200, 0}}) {
        EXPECT_DOUBLE_EQ(FanRowValues::fractionOf(c.rpm, c.min, c.max), c.fraction) << c.rpm << " " << c.min;
    }
}

// Slot names are looked up in the order they are pinned, and each resolves to either a built-in
// preset or a custom one.
TEST(PanelTabRulesTest, SlotResolution) {
    CustomPreset night;
    night.name = "Night";
    CustomPreset night2 = night;
    // The base is what the check on entries[1] compares to tell the two presets named Night apart.
    night2.base = FanPreset::max;
    CustomPreset imposter;
    imposter.name = "Cool";
    const auto entries = SlotPreset::resolve({"Silent", "Night", "Gone", "Cool"}, {night, night2, imposter});
    // "Gone" matches no preset and is dropped without leaving a gap, so "Cool", fourth among the
    // names, is entries[2].
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].builtIn, FanPreset::silent);
    EXPECT_EQ(entries[1].custom->base, night.base); // the first of two with that name
    EXPECT_EQ(entries[2].builtIn, FanPreset::cool); // a built-in name wins over a custom one
    EXPECT_FALSE(entries[2].custom);
    EXPECT_TRUE(SlotPreset::resolve({}, {night}).empty());
}

TEST(PanelTabsTest, PresetChipsDriveTheModel) {
    test::LanguageGuard english("en");
    // With reduced motion a slot change takes effect at once, so the row can be checked right
    // after it.
    ReduceMotionOverride still(true);
    test::ModelHarness h;
    auto model = h.make();
    h.settings->setWidgetSlots({"Silent", "Balanced", "Cool", "Max"});
    PanelPresetRow row(*model, *h.settings, Theme::dark());
    row.resize(320, 34);
    row.show();
    ASSERT_EQ(row.slotChips().size(), 4);
    // Puts the model in a known mode first, so that the click below is what leaves Auto.
    model->returnToAuto();
    EXPECT_TRUE(row.autoChip()->selected());
    // Index 2 is "Cool" in the pinned order. The click changes the model, and the chips' selection
    // must then agree with the model's preset.
    QTest::mouseClick(row.slotChips()[2], Qt::LeftButton);
    EXPECT_EQ(model->mode(), SheetModel::Mode::sensor);
    EXPECT_EQ(model->preset(), FanPreset::cool);
    EXPECT_FALSE(row.autoChip()->selected());
    EXPECT_TRUE(row.slotChips()[2]->selected());
    EXPECT_FALSE(row.slotChips()[0]->selected());
    QTest::mouseClick(row.autoChip(), Qt::LeftButton);
    EXPECT_EQ(model->mode(), SheetModel::Mode::automatic);
    EXPECT_FALSE(row.slotChips()[2]->selected()); // in Auto no slot is selected
    // The row follows the settings while it is shown. Chips are asked for anew at each check,
    // because a slot change may replace the list.
    h.settings->setWidgetSlots({});
    EXPECT_TRUE(row.slotChips().isEmpty());
}

// A change of the pinned slots runs in the panel's spring: a chip that stays glides from its old place,
// one that goes fades where it was and a new one fades in. Under reduce motion the row changes at once.
TEST(PanelTabsTest, SlotChangesGlideAndFadeInTheSpring) {
    test::LanguageGuard english("en");
    test::ModelHarness h;
    auto model = h.make();
    h.settings->setWidgetSlots({"Silent", "Balanced", "Cool"});
    // Asks for motion explicitly, so the test does not depend on the desktop's own setting. The
    // slots are pinned before the row is built, which makes the change further down the one under
    // test.
    ReduceMotionOverride motion(false);
    PanelPresetRow row(*model, *h.settings, Theme::dark());
    row.resize(320, 34);
    row.show();
    QApplication::processEvents();
    // Finds a chip by its slot name, which it carries as object name; the index will not do, as
    // the chips change places here.
    auto chip = [&row](const char* id) -> PanelPresetChip* {
        for (PanelPresetChip* c : row.slotChips()) {
            if (c->objectName() == id) {
                return c;
            }
        }
        return nullptr;
    };
    // No value means that no effect is attached, which is how a chip at rest looks. That differs
    // from an effect with zero offset.
    auto look = [](QWidget* w) -> std::optional<PresenceLook> {
        if (auto* effect = qobject_cast<PresenceEffect*>(w->graphicsEffect())) {
            return effect->look();
        }
        return std::nullopt;
    };
    // Moves the row's springs on by dt seconds without waiting for real time.
    auto step = [&row](double dt) {
        for (auto* spring : row.findChildren<SpringAnimation*>()) {
            spring->advance(dt);
        }
    };
    // Both places must be noted before the slots change, since the layout moves the chips straight
    // away.
    const QPoint coolWas = chip("Cool")->pos();
    const QPoint balancedWas = chip("Balanced")->pos();

    // One change covers four cases: Silent goes, Max is new, Cool moves from third place to first
    // and Balanced keeps the middle.
    h.settings->setWidgetSlots({"Cool", "Balanced", "Max"});
    EXPECT_EQ(row.findChildren<LeavingPicture*>().size(), 1) << "Silent fades where it was";
    PanelPresetChip* cool = chip("Cool");
    PanelPresetChip* max = chip("Max");
    ASSERT_NE(cool, nullptr);
    ASSERT_NE(max, nullptr);
    ASSERT_TRUE(look(cool));
    // The widget already stands in its new place and only its picture is shifted back. Position
    // plus offset therefore gives the old place at the start.
    EXPECT_EQ(cool->pos() + look(cool)->offset.toPoint(), coolWas) << "Cool starts where it was";
    EXPECT_EQ(look(cool)->opacity, 1);
    EXPECT_EQ(chip("Balanced")->pos(), balancedWas);
    EXPECT_FALSE(look(chip("Balanced"))) << "a chip that keeps its place does not move";
    ASSERT_TRUE(look(max));
    EXPECT_EQ(look(max)->opacity, 0);

    step(0.1);
    EXPECT_GT(look(cool)->offset.x(), 0);
    // The offset began at the full distance between the old and the new place, so a value strictly
    // between zero and that distance means the chip is on its way.
    EXPECT_LT(look(cool)->offset.x(), coolWas.x() - cool->pos().x());
    EXPECT_GT(look(max)->opacity, 0);
    EXPECT_LT(look(max)->opacity, 1);
    step(5);
    test::settle();
    // At rest the effects are taken off altogether, not left behind at full opacity and zero
    // offset.
    EXPECT_EQ(cool->graphicsEffect(), nullptr);
    EXPECT_EQ(max->graphicsEffect(), nullptr);
    EXPECT_TRUE(row.findChildren<LeavingPicture*>().isEmpty());

    // From here on this override takes the place of the one above, on the same row, so the switch
    // is tried without building a new one.
    ReduceMotionOverride still(true);
    h.settings->setWidgetSlots({"Max", "Silent"});
    EXPECT_TRUE(row.findChildren<LeavingPicture*>().isEmpty());
    for (PanelPresetChip* c : row.slotChips()) {
        EXPECT_EQ(c->graphicsEffect(), nullptr) << c->objectName().toStdString();
    }
}

TEST(PanelTabsTest, DraggingABarSetsTheFans) {
    test::LanguageGuard english("en");
    ReduceMotionOverride still(true);
    // The two ranges differ on purpose: linked fans share a fraction, not a speed, and equal
    // ranges would hide the difference.
    test::ModelHarness h(std::make_shared<test::FakeFanService>(
        std::vector<FanInfo>{fan(0, "Left fan", 1200, 6200), fan(1, "Right fan", 1000, 5000)}));
    auto model = h.make();
    std::unique_ptr<QWidget> tab(
        makePanelTab(PanelTab::fans, *model, *h.settings, Theme::dark(), 320, nullptr));
    tab->resize(320, tab->sizeHint().height());
    tab->show();
    auto bars = tab->findChildren<PanelFanBar*>();
    ASSERT_EQ(bars.size(), 2);
    PanelFanBar* left = bars[0];
    // The bar is narrower than its widget, which has a margin at either end that also takes the
    // mouse.
    const QRectF bar = left->barRect();
    // Linked: the middle of the left bar sets both fans to half their own range.
    QTest::mouseClick(left, Qt::LeftButton, {}, QPoint(int(bar.center().x()), int(bar.center().y())));
    EXPECT_EQ(model->mode(), SheetModel::Mode::constant);
    // Half of each range: 1200 + 5000 / 2 = 3700 and 1000 + 4000 / 2 = 3000. The tolerance allows
    // for the click landing on a whole pixel.
    EXPECT_NEAR(model->fanTargets()[0], 3700, 20);
    EXPECT_NEAR(model->fanTargets()[1], 3000, 20);
    // Dragging into the margin past either end gives the range's ends.
    QTest::mousePress(left, Qt::LeftButton, {}, QPoint(1, 8));
    QTest::mouseRelease(left, Qt::LeftButton, {}, QPoint(1, 8));
    EXPECT_EQ(model->fanTargets()[0], 1200);
    // The last pixel inside the widget, which lies past the bar's right end; one further would
    // miss the widget.
    QTest::mouseClick(left, Qt::LeftButton, {}, QPoint(left->width() - 1, 8));
    EXPECT_EQ(model->fanTargets()[0], 6200);
    // Still linked, so the right fan went to the top of its own range and not to 6200.
    EXPECT_EQ(model->fanTargets()[1], 5000);
    // Independent: only the dragged fan moves.
    auto* chip = tab->findChild<PanelLinkChip*>();
    ASSERT_NE(chip, nullptr);
    chip->click();
    EXPECT_FALSE(model->linkedFans());
    QTest::mouseClick(bars[1], Qt::LeftButton, {}, QPoint(int(bars[1]->barRect().left()), 8));
    EXPECT_EQ(model->fanTargets()[1], 1000);
    EXPECT_EQ(model->fanTargets()[0], 6200);
    // A bar with no width offers no fraction.
    const auto before = model->fanTargets();
    // Two margins use up the whole width, which leaves a bar of zero width. Turning a position
    // into a fraction would divide by that width, so the click must change no target.
    left->resize(2 * PanelFanBar::margin, left->height());
    QTest::mouseClick(left, Qt::LeftButton, {}, QPoint(PanelFanBar::margin, 8));
    EXPECT_EQ(model->fanTargets(), before);
}

TEST(PanelTabsTest, FansTabFollowsTheFanCount) {
    test::LanguageGuard english("en");
    // No fan means neither presets nor a link chip, one fan brings the presets, and three bring
    // both. Three also show that the airflow lines stop at the second fan.
    for (int count : {0, 1, 3}) {
        std::vector<FanInfo> fans;
        for (int i = 0; i < count; ++i) {
            fans.push_back(fan(i, i == 0 ? "Left fan" : "Right fan", 1200, 6200));
        }
        test::ModelHarness h(std::make_shared<test::FakeFanService>(fans));
        for (int i = 0; i < count; ++i) {
            // Different speeds make it visible if the lines take the wrong fan: with three, the
            // right side must show the second fan and not the third.
            h.service->setReading(i, 2000 + 1000 * i); // each fan at its own speed
        }
        auto model = h.make();
        std::unique_ptr<QWidget> tab(
            makePanelTab(PanelTab::fans, *model, *h.settings, Theme::light(), 320, nullptr));
        EXPECT_EQ(tab->findChildren<PanelFanBar*>().size(), count) << count;
        EXPECT_EQ(tab->findChild<PanelPresetRow*>() != nullptr, count > 0) << count;
        EXPECT_EQ(tab->findChild<PanelLinkChip*>() != nullptr, count >= 2) << count;
        EXPECT_EQ(tab->findChildren<LiveImpeller*>().size(), count) << count;
        // The airflow lines are always there; one fan feeds both, else the first two.
        auto* wind = tab->findChild<WindLines*>();
        ASSERT_NE(wind, nullptr) << count;
        const auto rpms = model->fanDisplayRpms();
        ASSERT_EQ(rpms.size(), size_t(count));
        EXPECT_EQ(wind->input().hasFans, count > 0);
        EXPECT_EQ(wind->input().leftRPM, count > 0 ? rpms[0] : 0) << count;
        // Zero without fans, the only fan's speed for one, and the second fan's speed for more.
        EXPECT_EQ(wind->input().rightRPM, count == 0 ? 0 : rpms[count == 1 ? 0 : 1]) << count;
        // The scale comes from the model's grid, not from the range of the fans on show.
        EXPECT_EQ(wind->input().maxRPM, model->grid().rpmMax);
    }
}

// The fan rows stand 10 apart as rows: a row is as tall as its tallest part (the 15-point impeller or a line
// of the speed or the name), so the impellers are that plus 10 apart, not the bars.
TEST(PanelTabsTest, FanRowsStandTenApartAsRows) {
    std::vector<FanInfo> fans = {fan(0, "Left fan", 1200, 6200), fan(1, "Right fan", 1200, 6200),
                                 fan(2, "Fan 3", 1200, 6200)};
    test::ModelHarness h(std::make_shared<test::FakeFanService>(fans));
    auto model = h.make();
    std::unique_ptr<QWidget> tab(
        makePanelTab(PanelTab::fans, *model, *h.settings, Theme::dark(), 320, nullptr));
    tab->adjustSize();
    tab->show();
    QApplication::processEvents();
    // Ascent plus descent, without the leading a font may ask for between lines.
    const auto line = [](const QFont& font) {
        return QFontMetricsF(font).ascent() + QFontMetricsF(font).descent();
    };
    // Rounded up because widgets are laid out in whole pixels: a text line of 15.2 would need 16.
    const int tallest =
        int(std::ceil(std::max({15.0, line(Fonts::mono(12, QFont::Medium)), line(Fonts::plain(11))})));
    auto impellers = tab->findChildren<LiveImpeller*>();
    ASSERT_EQ(impellers.size(), 3);
    std::vector<int> centres;
    for (LiveImpeller* impeller : impellers) {
        // Each impeller sits in its own parent, so the centres are mapped to the tab before they
        // are compared.
        centres.push_back(impeller->mapTo(tab.get(), impeller->rect().center()).y());
    }
    // Children are found in the order of the object tree, so they are sorted from top to bottom
    // before distances are taken.
    std::sort(centres.begin(), centres.end());
    EXPECT_EQ(centres[1] - centres[0], tallest + 10);
    EXPECT_EQ(centres[2] - centres[1], tallest + 10);
    // Each bar stays within its row's place: the hit margins of neighbours do not overlap.
    auto bars = tab->findChildren<PanelFanBar*>();
    ASSERT_EQ(bars.size(), 3);
    std::vector<QRect> hits;
    for (PanelFanBar* bar : bars) {
        hits.emplace_back(bar->mapTo(tab.get(), QPoint(0, 0)), bar->size());
    }
    std::sort(hits.begin(), hits.end(), [](const QRect& a, const QRect& b) { return a.top() < b.top(); });
    // QRect::bottom() is the last row inside the rectangle, so strictly less allows neighbours to
    // touch: a bar at 0 with height 25 ends at 24, and the next may begin at 25.
    EXPECT_LT(hits[0].bottom(), hits[1].top());
    EXPECT_LT(hits[1].bottom(), hits[2].top());
}

// The airflow lines keep their drawing's proportions (120 × 24) at the line's 20 points, centred, at every
// width the tab is given: drawn across the width, their dashes stretched with it.
TEST(PanelTabsTest, TheAirflowLinesKeepTheirShapeAndPlaceAtEveryWidth) {
    test::ModelHarness h;
    auto model = h.make();
    struct Case {
        int width;
        QRect lines;
    };
    // At 20 points high the drawing is 20 × 120 / 24 = 100 wide, and x is half of what remains:
    // (280 - 100) / 2 = 90, (1000 - 100) / 2 = 450.
    for (const Case& c : {Case{280, {90, 0, 100, 20}}, Case{320, {110, 0, 100, 20}},
                          Case{352, {126, 0, 100, 20}}, Case{1000, {450, 0, 100, 20}}}) {
        std::unique_ptr<QWidget> tab(
            makePanelTab(PanelTab::fans, *model, *h.settings, Theme::dark(), c.width, nullptr));
        tab->resize(c.width, tab->sizeHint().height());
        tab->show();
        auto* wind = tab->findChild<WindLines*>();
        ASSERT_NE(wind, nullptr);
        QRect at = wind->geometry();
        EXPECT_EQ(at.x(), c.lines.x()) << c.width;
        EXPECT_EQ(at.size(), c.lines.size()) << c.width;
        // Compares the proportions by cross-multiplying, 100 × 24 = 20 × 120, so that no division
        // can round a difference away.
        EXPECT_EQ(at.width() * int(WindLinesPainter::designHeight),
                  at.height() * int(WindLinesPainter::designWidth))
            << "the drawing's proportions, at " << c.width;
    }
}

TEST(PanelTabsTest, ATabOnScreenKeepsTheDisplayValuesMoving) {
    test::ModelHarness h;
    auto model = h.make();
    QWidget window;
    for (PanelTab which : allPanelTabs) {
        // The tab is made while the window is hidden. Qt shows such a child together with its
        // parent, whereas one added to a visible window would need its own show().
        auto* tab = makePanelTab(which, *model, *h.settings, Theme::dark(), 320, &window);
        window.show();
        EXPECT_EQ(model->displayViewers(), 1) << toString(which);
        window.hide();
        // Being hidden is enough to end the count; the tab need not be destroyed.
        EXPECT_EQ(model->displayViewers(), 0) << toString(which);
        // Deleted before the next tab is made, or the next show() would count two viewers.
        delete tab;
    }
}

TEST(PanelTabsTest, TakingHoldEasesTheBarThenDragsMoveItAtOnce) {
    test::LanguageGuard english("en");
    ReduceMotionOverride motion(false);
    test::ModelHarness h(std::make_shared<test::FakeFanService>(
        std::vector<FanInfo>{fan(0, "Left fan", 1200, 6200), fan(1, "Right fan", 1200, 6200)}));
    h.service->setReading(0, 2000);
    h.service->setReading(1, 2000);
    auto model = h.make();
    QWidget window;
    auto* bar = new PanelFanBar(*model, 0, Theme::dark(), &window);
    bar->resize(200, bar->sizeHint().height());
    window.show();
    // (2000 - 1200) / 5000 = 0.16.
    EXPECT_NEAR(bar->shownFraction(), 0.16, 1e-9); // the live 2000 RPM of 1200…6200
    EXPECT_EQ(bar->heldBlend(), 0);

    model->setFan(0, 0.9, true);
    // Read back through the row's own rule, so the bar is compared with what the model holds and
    // not with the 0.9 passed in.
    const double target = FanRowValues::of(*model, 0).fraction;
    EXPECT_LT(bar->shownFraction(), target) << "the held look comes with the spring";
    EXPECT_LT(bar->heldBlend(), 1);
    for (auto* spring : bar->findChildren<SpringAnimation*>()) {
        // Five seconds in one step bring the spring to rest. The checks after it allow 1e-3, as a
        // spring need only come close to its end.
        spring->advance(5);
    }
    EXPECT_NEAR(bar->shownFraction(), target, 1e-3);
    EXPECT_NEAR(bar->heldBlend(), 1, 1e-3);

    // Already held: a drag moves the bar at once.
    model->setFan(0, 0.3, true);
    // No spring is advanced after the second setFan, so the tight tolerance holds only if the bar
    // jumped.
    EXPECT_NEAR(bar->shownFraction(), FanRowValues::of(*model, 0).fraction, 1e-9);
}

// The open card over the fans tab: a publication that changes nothing it shows repaints nothing, a new
// speed repaints its own row and not the card beneath it, and a turning glyph's frame repaints the glyph
// alone (its frames would otherwise repaint the row, the card and the panel's shadow thirty times a second).
TEST(PanelTabsTest, TheOpenCardRepaintsOnlyWhatChanged) {
    test::LanguageGuard english("en");
    test::ModelHarness h(std::make_shared<test::FakeFanService>(
        std::vector<FanInfo>{fan(0, "Left fan", 1200, 6200), fan(1, "Right fan", 1200, 6200)}));
    h.service->setReading(0, 2000);
    h.service->setReading(1, 2000);
    auto model = h.make();
    // Fixes the speeds on display, so that the later signals compare against known values.
    SheetModelProbe::setFanDisplay(*model, {2000, 2000});
    QWidget window;
    auto* card = new PanelCard(
        *model, *h.settings, Theme::dark(), false, PanelTab::fans, [] {}, [] {}, [] {}, &window);
    window.resize(card->sizeHint().width() + 40, card->sizeHint().height() + 40);
    // The first full paint has to be over before counting starts, or it would be taken for a
    // reaction to the signals.
    ASSERT_TRUE(test::showPainted(window));
    test::PaintedWidgets painted(window);
    emit model->changed(); // each part takes what it shows
    // Throws away what has been recorded so far; each later take() then covers only the steps
    // since the one before.
    painted.take();

    emit model->displayChanged();
    // Both signals are sent with the same values as before: a part that repaints on the signal
    // alone, without comparing, fails here.
    emit model->changed();
    EXPECT_EQ(painted.take(), std::set<std::string>{}) << "nothing shown changed";

    // Only the second fan's speed changes, so a repaint now has a single cause.
    SheetModelProbe::setFanDisplay(*model, {2000, 3000});
    emit model->displayChanged();
    emit model->changed();
    const auto speed = painted.take();
    EXPECT_FALSE(speed.empty()) << "the second fan's new speed";
    EXPECT_EQ(speed.count("norlo::PanelCard"), 0U) << "the tab's repaint stops at the tab";

    auto impellers = card->findChildren<LiveImpeller*>();
    ASSERT_EQ(impellers.size(), 2);
    // Stands in for one frame of a turning impeller. The set must hold this class and nothing
    // else, so a repaint that spreads to the row or the card fails.
    impellers[0]->update();
    EXPECT_EQ(painted.take(), std::set<std::string>{"norlo::LiveImpeller"});
}

// The fans tab's link chip is the panel's one switch: a screen reader hears the text it shows, as a check box
// checked while the fans are linked, and its toggle action changes the model as a click does.
TEST(PanelTabsTest, TheLinkChipIsHeardAsACheckBoxInTheLinksState) {
    test::LanguageGuard english("en");
    test::ModelHarness h(std::make_shared<test::FakeFanService>(
        std::vector<FanInfo>{fan(0, "Left fan", 1200, 6200), fan(1, "Right fan", 1200, 6200)}));
    auto model = h.make();
    std::unique_ptr<QWidget> tab(
        makePanelTab(PanelTab::fans, *model, *h.settings, Theme::dark(), 320, nullptr));
    auto* chip = tab->findChild<PanelLinkChip*>();
    ASSERT_NE(chip, nullptr);
    // Qt keeps and owns the interface, so it is not deleted here. It is asked for its state afresh
    // in each round below.
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(chip);
    ASSERT_NE(face, nullptr);
    ASSERT_NE(face->actionInterface(), nullptr);
    struct Case {
        bool linked;
        const char* name;
    };
    for (const Case& c : {Case{true, "linked"}, Case{false, "independent"}, Case{true, "linked"}}) {
        // The action toggles and does not set, so it is done only when the state differs. The
        // first case thus checks the state the model starts in, and the next two go there and
        // back.
        if (model->linkedFans() != c.linked) {
            face->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        }
        EXPECT_EQ(model->linkedFans(), c.linked) << c.name;
        EXPECT_EQ(face->role(), QAccessible::CheckBox) << c.name;
        EXPECT_EQ(face->text(QAccessible::Name), c.name);
        // The name already tells the state, so the description stays empty.
        EXPECT_EQ(face->text(QAccessible::Description), QString()) << c.name;
        EXPECT_TRUE(face->state().checkable) << c.name;
        EXPECT_EQ(bool(face->state().checked), c.linked) << c.name;
    }
}

// The header's icon and wordmark are painted: a screen reader hears the product's name once, on the header,
// with the headline it shows, and no other element of the card repeats the name.
TEST(PanelTabsTest, TheHeaderSpeaksTheNameOnceWithItsHeadline) {
    test::LanguageGuard english("en");
    test::ModelHarness h;
    auto model = h.make();
    QWidget window;
    auto* card = new PanelCard(
        *model, *h.settings, Theme::light(), false, PanelTab::overview, [] {}, [] {}, [] {}, &window);
    window.resize(card->sizeHint().width() + 40, card->sizeHint().height() + 40);
    ASSERT_TRUE(test::showPainted(window));
    auto* header = card->findChild<DropdownHeader*>();
    ASSERT_NE(header, nullptr);
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(header);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->text(QAccessible::Name), "Norlo");
    // Without this check the next one would also pass with both texts empty.
    EXPECT_FALSE(header->headline().isEmpty());
    EXPECT_EQ(face->text(QAccessible::Description), header->headline());

    std::vector<QAccessibleInterface*> named;
    // A std::function, because the lambda has to call itself by name as it goes down the tree.
    std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* node) {
        // Only a name equal to the whole word counts; a longer text that contains it does not.
        if (node->text(QAccessible::Name) == "Norlo") {
            named.push_back(node);
        }
        for (int i = 0; i < node->childCount(); ++i) {
            // An interface may return null for a child it cannot give, and such a child is
            // skipped.
            if (QAccessibleInterface* child = node->child(i)) {
                walk(child);
            }
        }
    };
    walk(QAccessible::queryAccessibleInterface(card));
    ASSERT_EQ(named.size(), 1U);
    // The one match must also be the header itself, not some part painted or nested within it.
    EXPECT_EQ(named.front()->object(), header);
}
