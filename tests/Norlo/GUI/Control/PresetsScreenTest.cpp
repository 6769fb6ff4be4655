#include <algorithm>

#include <gtest/gtest.h>

#include <QAccessible>
#include <QLineEdit>

#include "Norlo/GUI/Control/FlowChips.h"
#include "Norlo/GUI/Control/PresetEditor.h"
#include "Norlo/GUI/Control/PresetEditorControls.h"
#include "Norlo/GUI/Control/PresetsRules.h"
#include "Norlo/GUI/Control/PresetsScreen.h"
#include "Norlo/GUI/Kit/PlainButtons.h"
#include "Norlo/GUI/Kit/Theme.h"
#include "support/Artefacts.h"
#include "support/LanguageGuard.h"
#include "support/PaintedWidgets.h"
#include "support/TempDir.h"
#include "tests/Norlo/AppCore/Model/ModelHarness.h"
#include "tests/Norlo/GUI/Control/ControlTestSupport.h"
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

using namespace norlo;
using Mode = SheetModel::Mode;

TEST(PresetsScreenWidget, CardsApplyPresetsAndMarkTheOneInUse) {
    test::LanguageGuard english("en");
    test::ModelHarness h;
    h.service->setReading(0, 2000);
    h.service->setReading(1, 2000);
    auto model = h.make();
    CustomPreset mine;
    mine.id = Uuid::random();
    mine.name = "Builds";
    mine.base = FanPreset::max;
    h.settings->setCustomPresets({mine});
    PresetsScreen screen(*model, *h.settings, Theme::dark(), false);
    test::showAt(screen, {1000, 700});
    ASSERT_EQ(screen.cards().size(), 6U);
    EXPECT_EQ(screen.columns(), 5);
    // The Auto card and the four presets fill the first row; the custom card starts the second.
    EXPECT_EQ(screen.cards()[4]->y(), screen.cards()[0]->y());
    EXPECT_GT(screen.cards()[5]->y(), screen.cards()[0]->y());
    EXPECT_TRUE(screen.cards()[0]->inUse()) << "nothing applied yet: Auto";

    QTest::mouseClick(screen.cards()[3], Qt::LeftButton);
    EXPECT_EQ(model->preset(), FanPreset::cool);
    EXPECT_EQ(model->mode(), Mode::sensor);
    EXPECT_EQ(model->appliedMode(), Mode::sensor);
    EXPECT_TRUE(screen.cards()[3]->inUse());
    EXPECT_FALSE(screen.cards()[0]->inUse());

    QTest::mouseClick(screen.cards()[5], Qt::LeftButton);
    ASSERT_TRUE(model->customPreset());
    EXPECT_EQ(model->customPreset()->id, mine.id);
    EXPECT_TRUE(screen.cards()[5]->inUse());
    EXPECT_FALSE(screen.cards()[3]->inUse());

    model->holdSpeed(3000);
    EXPECT_FALSE(screen.cards()[5]->inUse()) << "constant applied: no card is in use";
    QTest::mouseClick(screen.cards()[0], Qt::LeftButton);
    EXPECT_EQ(model->mode(), Mode::automatic);

    screen.setCompact(true);
    test::settle();
    EXPECT_EQ(screen.columns(), 3);
    EXPECT_GT(screen.cards()[3]->y(), screen.cards()[0]->y());
}

// The cards follow every publication of the model, and repaint only when one of them changes: a preset
// taken into use (or out of it), or the automatic card's live speed.
// A screen reader hears which card is in use, as the card shows it, and the card's note; pressing another
// card with the keyboard moves it.
TEST(PresetsScreenWidget, AScreenReaderHearsWhichCardIsInUse) {
    test::LanguageGuard english("en");
    test::ModelHarness h;
    auto model = h.make();
    PresetsScreen screen(*model, *h.settings, Theme::dark(), false);
    test::showAt(screen, {1000, 700});
    ASSERT_EQ(screen.cards().size(), 5U);
    const auto description = [&](std::size_t card) {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(screen.cards()[card]);
        return face != nullptr ? face->text(QAccessible::Description) : QString();
    };
    const auto inUseCards = [&] {
        std::vector<std::size_t> out;
        for (std::size_t i = 0; i < screen.cards().size(); ++i) {
            if (description(i).startsWith("IN USE. ")) {
                out.push_back(i);
            }
        }
        return out;
    };
    EXPECT_EQ(description(0), "IN USE. The system decides \u2014 nothing to edit");
    EXPECT_EQ(inUseCards(), std::vector<std::size_t>{0});

    screen.cards()[2]->setFocus(Qt::TabFocusReason);
    QTest::keyClick(screen.cards()[2], Qt::Key_Space);
    ASSERT_EQ(model->appliedMode(), Mode::sensor);
    EXPECT_EQ(inUseCards(), std::vector<std::size_t>{2});
    EXPECT_EQ(description(0), "The system decides \u2014 nothing to edit");
    EXPECT_TRUE(description(2).endsWith(QString::fromStdString(PresetsRules::note(FanPreset::balanced))));
}

TEST(PresetsScreenWidget, APublicationThatChangesNoCardRepaintsNothing) {
    test::LanguageGuard english("en");
    test::ModelHarness h;
    auto model = h.make();
    PresetsScreen screen(*model, *h.settings, Theme::dark(), false);
    test::showAt(screen, {1000, 700});
    test::PaintedWidgets painted(screen);
    painted.take();
    emit model->changed();
    emit model->displayChanged();
    EXPECT_EQ(painted.take(), std::set<std::string>{});

    model->applyPreset(FanPreset::cool);
    model->setGlobalMode(Mode::sensor);
    EXPECT_EQ(painted.take().count("norlo::PresetCard"), 1U);
}

TEST(PresetsScreenWidget, SlotChipsToggleAndMove) {
    test::LanguageGuard english("en");
    test::ModelHarness h;
    auto model = h.make();
    h.settings->setWidgetSlots({});
    PresetsScreen screen(*model, *h.settings, Theme::light(), false);
    test::showAt(screen, {1000, 700});
    FlowChips* chips = screen.slotChips();
    for (const char* key : {"Max", "Silent"}) {
        QTest::mouseClick(chips->chip(key), Qt::LeftButton);
        test::settle();
    }
    EXPECT_EQ(h.settings->widgetSlots(), (std::vector<std::string>{"Max", "Silent"}));
    // Silent one step to the left. The steppers say what they do to a screen reader.
    QAbstractButton* left = chips->stepper("Silent", -1);
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->accessibleName(), "Move earlier");
    EXPECT_EQ(chips->stepper("Silent", 1)->accessibleName(), "Move later");
    // ... and which chip they move; a chosen chip says it is chosen.
    const auto spoken = [](QWidget* w, QAccessible::Text t) {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(w);
        return face != nullptr ? face->text(t) : QString();
    };
    EXPECT_EQ(spoken(left, QAccessible::Description), "Silent");
    EXPECT_EQ(spoken(chips->stepper("Max", 1), QAccessible::Description), "Max");
    EXPECT_EQ(spoken(chips->chip("Silent"), QAccessible::Description), "selected");
    EXPECT_TRUE(spoken(chips->chip("Cool"), QAccessible::Description).isEmpty());
    QTest::mouseClick(left, Qt::LeftButton);
    test::settle();
    EXPECT_EQ(h.settings->widgetSlots(), (std::vector<std::string>{"Silent", "Max"}));
    ASSERT_NE(chips->stepper("Silent", -1), nullptr);
    EXPECT_FALSE(chips->stepper("Silent", -1)->isEnabled()) << "the first chip cannot move further left";
    // Full at four: an unchosen chip does nothing, a chosen one unchooses.
    for (const char* key : {"Cool", "Balanced"}) {
        QTest::mouseClick(chips->chip(key), Qt::LeftButton);
        test::settle();
    }
    ASSERT_EQ(h.settings->widgetSlots().size(), 4U);
    CustomPreset extra;
    extra.id = Uuid::random();
    extra.name = "Night";
    h.settings->setCustomPresets({extra});
    test::settle();
    ASSERT_NE(chips->chip("Night"), nullptr);
    EXPECT_FALSE(chips->chip("Night")->isEnabled());
    QTest::mouseClick(chips->chip("Max"), Qt::LeftButton);
    test::settle();
    EXPECT_EQ(h.settings->widgetSlots(), (std::vector<std::string>{"Silent", "Cool", "Balanced"}));
}

// A chip row rebuilds under every toggle and move: the keyboard's focus stays on the part the key was
// pressed on (or on its chip's label once that part is disabled), ring and all, not lost to the window.
TEST(PresetsScreenWidget, SlotChipsKeepTheKeyboardsFocusThroughAToggleOrAMove) {
    test::LanguageGuard english("en");
    test::ModelHarness h;
    auto model = h.make();
    h.settings->setWidgetSlots({"Silent", "Max"});
    PresetsScreen screen(*model, *h.settings, Theme::light(), false);
    test::showAt(screen, {1000, 700});
    QApplication::setActiveWindow(&screen);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&screen));
    FlowChips* chips = screen.slotChips();
    struct Step {
        const char* id;
        int part; // the label (0) or a stepper (−1, +1) the key is pressed on
        std::vector<std::string> order;
        int focusedPart; // where the focus is afterwards
    };
    for (const Step& s :
         {Step{"Cool", 0, {"Silent", "Max", "Cool"}, 0}, Step{"Cool", -1, {"Silent", "Cool", "Max"}, -1},
          Step{"Cool", -1, {"Cool", "Silent", "Max"}, 0}, // its "Move earlier" is disabled now
          Step{"Silent", 0, {"Cool", "Max"}, 0}}) {
        SCOPED_TRACE(std::string(s.id) + " " + std::to_string(s.part));
        QAbstractButton* part = s.part == 0 ? chips->chip(s.id) : chips->stepper(s.id, s.part);
        ASSERT_NE(part, nullptr);
        part->setFocus(Qt::TabFocusReason);
        QTest::keyClick(part, Qt::Key_Space);
        test::settle();
        EXPECT_EQ(h.settings->widgetSlots(), s.order);
        QAbstractButton* expected =
            s.focusedPart == 0 ? chips->chip(s.id) : chips->stepper(s.id, s.focusedPart);
        ASSERT_NE(expected, nullptr);
        EXPECT_EQ(QApplication::focusWidget(), expected);
        EXPECT_TRUE(hasKeyboardFocus(expected));
    }
}

namespace {

CustomPreset customNamed(const std::string& name) {
    CustomPreset p;
    p.id = Uuid::random();
    p.name = name;
    return p;
}

// Sends the editor's Save: a real click on its button.
void clickSave(PresetsScreen& screen) {
    ASSERT_NE(screen.editor(), nullptr);
    QTest::mouseClick(screen.editor()->saveButton(), Qt::LeftButton);
    test::settle();
}

} // namespace

TEST(PresetsScreenWidget, NewPresetTileOpensTheEditorAndSavingTakesOverTheFans) {
    test::LanguageGuard english("en");
    test::ModelHarness h;
    auto model = h.make();
    h.settings->setWidgetSlots({"Silent", "Max", "Cool"});
    PresetsScreen screen(*model, *h.settings, Theme::dark(), false);
    test::showAt(screen, {1000, 700});
    // No custom preset: the Auto card and the four presets fill the first row, the tile starts the next.
    ASSERT_NE(screen.newPresetTile(), nullptr);
    EXPECT_GT(screen.newPresetTile()->y(), screen.cards()[4]->y());
    EXPECT_EQ(screen.newPresetTile()->x(), screen.cards()[0]->x());

    QTest::mouseClick(screen.newPresetTile(), Qt::LeftButton);
    test::settle();
    PresetEditor* editor = screen.editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->window()->isModal());
    // No readings yet: the one reading is the steering sensor, and the first rule names it.
    const CustomPreset& draft = editor->draft();
    EXPECT_EQ(draft.name, "New preset");
    EXPECT_EQ(draft.base, FanPreset::balanced);
    ASSERT_EQ(draft.rules.size(), 1U);
    EXPECT_EQ(draft.rules[0], (PresetRule{"CPU die average", RuleOp::above, 72, 3200, RuleJoin::and_}));
    EXPECT_EQ(editor->rpmRange().lower, model->grid().hardwareMin);
    EXPECT_EQ(editor->rpmRange().upper, model->grid().rpmMax);
    const Uuid id = draft.id;

    clickSave(screen);
    EXPECT_EQ(screen.editor(), nullptr) << "the sheet closes after saving";
    ASSERT_EQ(h.settings->customPresets().size(), 1U);
    EXPECT_EQ(h.settings->customPresets()[0].id, id);
    EXPECT_EQ(model->mode(), Mode::sensor);
    EXPECT_EQ(model->appliedMode(), Mode::sensor);
    ASSERT_TRUE(model->customPreset());
    EXPECT_EQ(model->customPreset()->id, id);
    EXPECT_EQ(h.settings->widgetSlots(), (std::vector<std::string>{"Silent", "Max", "Cool", "New preset"}));
    ASSERT_EQ(screen.cards().size(), 6U);
    EXPECT_TRUE(screen.cards()[5]->inUse());

    // With four slots taken, the next new preset is stored and applied but takes no slot.
    QTest::mouseClick(screen.newPresetTile(), Qt::LeftButton);
    test::settle();
    ASSERT_NE(screen.editor(), nullptr);
    screen.editor()->nameField()->selectAll();
    QTest::keyClicks(screen.editor()->nameField(), "Second");
    clickSave(screen);
    EXPECT_EQ(h.settings->customPresets().size(), 2U);
    EXPECT_EQ(model->customPreset()->name, "Second");
    EXPECT_EQ(h.settings->widgetSlots().size(), 4U);
    EXPECT_EQ(h.settings->widgetSlots().back(), "New preset");

    // Cancel stores nothing.
    QTest::mouseClick(screen.newPresetTile(), Qt::LeftButton);
    test::settle();
    ASSERT_NE(screen.editor(), nullptr);
    QTest::mouseClick(screen.editor()->cancelButton(), Qt::LeftButton);
    test::settle();
    EXPECT_EQ(screen.editor(), nullptr);
    EXPECT_EQ(h.settings->customPresets().size(), 2U);
}

TEST(PresetsScreenWidget, EditingTheSelectedPresetReselectsItWithoutCommandingTheFans) {
    test::LanguageGuard english("en");
    test::ModelHarness h;
    h.service->setReading(0, 2000);
    h.service->setReading(1, 2000);
    auto model = h.make();
    CustomPreset chosen = customNamed("Builds");
    CustomPreset other = customNamed("Night");
    h.settings->setCustomPresets({chosen, other});
    h.settings->setWidgetSlots({"Builds", "Silent"});
    PresetsScreen screen(*model, *h.settings, Theme::light(), false);
    test::showAt(screen, {1000, 700});
    ASSERT_EQ(screen.cards().size(), 7U);
    EXPECT_EQ(screen.cards()[0]->editButton(), nullptr);
    QTest::mouseClick(screen.cards()[5], Qt::LeftButton);
    test::settle();
    screen.grab().save(QString::fromStdString(test::artefactPath("presets-screen-custom.png")));
    ASSERT_TRUE(model->customPreset());
    model->holdSpeed(2500); // constant applied: the selection stays, the mode is constant
    test::settle();
    SheetModelProbe::drainPollQueue(*model);
    h.service->clearRecord();

    // The pencil opens the editor on that preset; it does not apply the card.
    QTest::mouseClick(screen.cards()[5]->editButton(), Qt::LeftButton);
    test::settle();
    ASSERT_NE(screen.editor(), nullptr);
    EXPECT_EQ(screen.editor()->draft(), chosen);
    EXPECT_EQ(screen.editor()->titleText(), "Edit preset");
    QTest::mouseClick(screen.editor()->addRuleButton(), Qt::LeftButton);
    screen.editor()->nameField()->selectAll();
    QTest::keyClicks(screen.editor()->nameField(), "Builds 2");
    clickSave(screen);
    SheetModelProbe::drainPollQueue(*model);

    ASSERT_TRUE(model->customPreset());
    EXPECT_EQ(model->customPreset()->id, chosen.id);
    EXPECT_EQ(model->customPreset()->rules.size(), 1U) << "the edited rules take effect at once";
    EXPECT_EQ(model->mode(), Mode::constant) << "the mode is not touched";
    EXPECT_TRUE(h.service->calls().empty()) << "no fan is commanded by saving an edit";
    EXPECT_EQ(h.settings->customPresets()[0].name, "Builds 2");
    EXPECT_EQ(h.settings->widgetSlots(), (std::vector<std::string>{"Builds 2", "Silent"}))
        << "the renamed preset keeps its slot";

    // An edit of a preset that is not selected only stores it.
    QTest::mouseClick(screen.cards()[6]->editButton(), Qt::LeftButton);
    test::settle();
    ASSERT_NE(screen.editor(), nullptr);
    QTest::mouseClick(screen.editor()->addBurstButton(), Qt::LeftButton);
    clickSave(screen);
    EXPECT_EQ(h.settings->customPresets()[1].timed.size(), 1U);
    EXPECT_EQ(model->customPreset()->id, chosen.id);
}

TEST(PresetsScreenWidget, ASavedPresetSurvivesARestart) {
    test::LanguageGuard english("en");
    test::TempDir folder;
    const std::string path = folder.file("defaults.json");
    Uuid id;
    {
        test::ModelHarness h;
        UserDefaults defaults(path);
        AppSettings settings(defaults, test::ModelHarness::plainPlatform(h.events));
        settings.setWidgetSlots({"Silent"});
        auto env = h.environmentFor();
        env.settings = &settings;
        SheetModel model(h.service, env);
        PresetsScreen screen(model, settings, Theme::dark(), false);
        test::showAt(screen, {1000, 700});
        QTest::mouseClick(screen.newPresetTile(), Qt::LeftButton);
        test::settle();
        ASSERT_NE(screen.editor(), nullptr);
        screen.editor()->nameField()->selectAll();
        QTest::keyClicks(screen.editor()->nameField(), "Render farm");
        QTest::mouseClick(screen.editor()->addBurstButton(), Qt::LeftButton);
        id = screen.editor()->draft().id;
        clickSave(screen);
        ASSERT_TRUE(defaults.flush());
    }
    // A fresh store over the same file, as the next launch builds it.
    UserDefaults defaults(path);
    AppSettings settings(defaults);
    ASSERT_EQ(settings.customPresets().size(), 1U);
    const CustomPreset& back = settings.customPresets()[0];
    EXPECT_EQ(back.id, id);
    EXPECT_EQ(back.name, "Render farm");
    EXPECT_EQ(back.rules.size(), 1U);
    EXPECT_EQ(back.timed.size(), 1U);
    const auto& keys = settings.widgetSlots();
    EXPECT_NE(std::find(keys.begin(), keys.end(), "Render farm"), keys.end());
}

// An editor taller than the screen (its own curve, a burst and many rules) is held within the screen's
// height and its rows scroll, so "Save preset" can always be reached.
TEST(PresetsScreenWidget, ATallEditorStaysOnTheScreenAndSaveStaysReachable) {
    test::LanguageGuard english("en");
    test::ModelHarness h;
    auto model = h.make();
    PresetsScreen screen(*model, *h.settings, Theme::dark(), false);
    test::showAt(screen, {1000, 700});
    QTest::mouseClick(screen.newPresetTile(), Qt::LeftButton);
    test::settle();
    PresetEditor* editor = screen.editor();
    ASSERT_NE(editor, nullptr);
    QWidget* sheet = editor->window();
    const QRect area = sheet->screen()->availableGeometry();
    auto* scroll = qobject_cast<QScrollArea*>(editor->parentWidget()->parentWidget());
    ASSERT_NE(scroll, nullptr);
    // An editor that fits is shown whole, its wrapped notes included: no scroll bar.
    EXPECT_FALSE(scroll->verticalScrollBar()->isVisible());
    for (int i = 0; i < 6; ++i) {
        editor->addRule();
    }
    editor->addBurst();
    test::settle();
    ASSERT_GT(editor->sizeHint().height(), area.height())
        << "the case needs an editor taller than the screen";
    EXPECT_LE(sheet->height(), area.height());
    EXPECT_GE(sheet->width(), editor->width());
    // Scrolled to, "Save preset" shows whole inside the sheet.
    QAbstractButton* saveButton = editor->saveButton();
    ASSERT_NE(saveButton, nullptr);
    scroll->ensureWidgetVisible(saveButton);
    test::settle();
    const QRect shown(saveButton->mapTo(sheet, QPoint(0, 0)), saveButton->size());
    EXPECT_TRUE(sheet->rect().contains(shown)) << "Save lies inside the sheet once scrolled to";
    // Fewer rules again: the sheet follows the editor's own height, as far as the screen lets it.
    const int tall = sheet->height();
    while (editor->draft().rules.size() > 1) {
        editor->removeRule(editor->draft().rules.size() - 1);
    }
    editor->removeBurst(0);
    test::settle();
    EXPECT_EQ(sheet->height(), std::min(editor->sizeHint().height(), tall));
    test::settle(); // the scroller takes its new range once the sheet's resize has gone through
    EXPECT_FALSE(scroll->verticalScrollBar()->isVisible()) << "it fits again";
}

// A person on the keyboard opens the editor from the tile or from a preset's card and leaves it with
// Escape: the keyboard is back on the opener, ringed, which opens it again. Opened with the pointer, the
// focus comes back without the ring.
TEST(PresetsScreenWidget, EscapeFromTheEditorGivesTheKeyboardBackToItsOpener) {
    test::LanguageGuard english("en");
    test::ModelHarness h;
    auto model = h.make();
    CustomPreset mine;
    mine.id = Uuid::random();
    mine.name = "Builds";
    h.settings->setCustomPresets({mine});
    PresetsScreen screen(*model, *h.settings, Theme::dark(), false);
    test::showAt(screen, {1000, 700});
    QApplication::setActiveWindow(&screen);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&screen));
    ASSERT_EQ(screen.cards().size(), 6U);
    QAbstractButton* cardEdit = screen.cards()[5]->editButton();
    ASSERT_NE(cardEdit, nullptr);
    struct Case {
        QAbstractButton* opener;
        bool keys;
    };
    for (const Case& c : {Case{screen.newPresetTile(), true}, Case{cardEdit, true}, Case{cardEdit, false},
                          Case{screen.newPresetTile(), true}}) {
        const std::string name = c.opener == cardEdit ? "card" : "tile";
        if (c.keys) {
            c.opener->setFocus(Qt::TabFocusReason);
            QTest::keyClick(c.opener, Qt::Key_Space);
        } else {
            QTest::mouseClick(c.opener, Qt::LeftButton);
        }
        test::settle();
        ASSERT_NE(screen.editor(), nullptr) << name;
        EXPECT_EQ(screen.editor()->draft().id == mine.id, c.opener == cardEdit) << name;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        test::settle();
        EXPECT_EQ(screen.editor(), nullptr) << name;
        EXPECT_EQ(QApplication::focusWidget(), c.opener) << name;
        EXPECT_EQ(hasKeyboardFocus(c.opener), c.keys) << name;
    }
}

// The tile shows the keyboard's focus as the history screen's tile does: an unbroken accent ring along its
// dashed edge, which keeps its hairline colour; focus from elsewhere shows nothing.
TEST(PresetsScreenWidget, TheNewPresetTileDrawsTheKeyboardsRing) {
    test::ModelHarness h;
    auto model = h.make();
    for (const bool dark : {true, false}) {
        const Theme& theme = Theme::of(dark);
        PresetsScreen screen(*model, *h.settings, theme, false);
        test::showAt(screen, {1000, 700});
        QApplication::setActiveWindow(&screen);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&screen));
        QAbstractButton* tile = screen.newPresetTile();
        const auto edgeIsAccent = [&] {
            const QImage image = tile->grab().toImage();
            int accent = 0;
            int total = 0;
            for (int y = 20; y < image.height() - 20; ++y, ++total) {
                const QColor c = image.pixelColor(1, y);
                accent += std::abs(c.red() - theme.accent.red()) +
                              std::abs(c.green() - theme.accent.green()) +
                              std::abs(c.blue() - theme.accent.blue()) <
                          120; // blended at the edge; grey and hairline lie over 200 away
            }
            return std::pair{accent, total};
        };
        tile->setFocus(Qt::OtherFocusReason);
        EXPECT_EQ(edgeIsAccent().first, 0) << dark;
        screen.cards().front()->setFocus(Qt::TabFocusReason);
        tile->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(hasKeyboardFocus(tile));
        const auto [accent, total] = edgeIsAccent();
        EXPECT_EQ(accent, total) << dark << ": unbroken, not dashed";
    }
}
