/*
 * Runs the whole fans screen on a model with a fake fan service and checks both ends: what a
 * click, drag or key does to the model, and what the screen then shows. The fixture makes the fans
 * turn before it builds the model, sets the mode and shows the screen. A mode change replaces the
 * pane, so tests let events settle and look widgets up again instead of keeping pointers into the
 * old pane. The later tests cover accessible text, choice rows walked with the arrow keys and the
 * Tab order across swapped panes.
 */
#include <set>

#include <QAbstractButton>
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include "Norlo/GUI/Control/CurvePlot.h"
#include "Norlo/GUI/Control/FanCard.h"
#include "Norlo/GUI/Control/FansScreen.h"
#include "Norlo/GUI/Control/FansScreenParts.h"
#include "Norlo/GUI/Control/PresetChips.h"
#include "Norlo/GUI/Kit/PlainButtons.h"
#include "Norlo/GUI/Kit/Theme.h"
#include "support/ChoiceRows.h"
#include "support/LanguageGuard.h"
#include "support/PaintedWidgets.h"
#include "tests/Norlo/AppCore/Model/ModelHarness.h"
#include "tests/Norlo/GUI/Control/ControlTestSupport.h"
#include <QAccessible>

using namespace norlo;
using Mode = SheetModel::Mode;

namespace {

// The members are destroyed in reverse order: the screen goes before the model it refers to, and
// the model before its harness. Keep that order when adding members.
struct FansScreenFixture {
    test::LanguageGuard english{"en"};
    test::ModelHarness harness;
    std::unique_ptr<SheetModel> model;
    std::unique_ptr<FansScreen> screen;

    explicit FansScreenFixture(std::vector<FanInfo> fans = test::twoFans(), Mode mode = Mode::automatic)
        : harness(std::make_shared<test::FakeFanService>(std::move(fans))) {
        // Turning fans: nothing is waking or failed unless a test says so.
        const auto listed = harness.service->fans();
        // Filled in the order the service lists the fans, one entry for each, so the display set
        // below covers one fan as well as three.
        std::vector<double> speeds;
        for (const auto& fan : listed) {
            harness.service->setReading(fan.index, 2000);
            speeds.push_back(2000);
        }
        model = harness.make();
        SheetModelProbe::setFanDisplay(*model, speeds);
        model->setGlobalMode(mode);
        screen = std::make_unique<FansScreen>(*model, *harness.settings, Theme::dark());
        test::showAt(*screen, {900, 1000});
    }
    // Gives the first match anywhere below the screen, hidden ones included, or null if there is
    // none. A null result is how tests tell that a pane or chip does not exist in the current
    // mode.
    template <typename T> T* find() const { return screen->findChild<T*>(); }
    std::vector<FanCard*> cards() const {
        auto all = screen->findChildren<FanCard*>();
        std::vector<FanCard*> visible;
        for (auto* c : all) {
            if (c->isVisible()) {
                visible.push_back(c);
            }
        }
        return visible;
    }
    // Clicks a button and lets the pane swap that follows a mode change happen.
    void click(QAbstractButton* button) const {
        // A failed assertion here leaves only this helper; the calling test goes on with its next
        // line.
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        test::settle();
    }
};

} // namespace

TEST(FansScreenWidget, SegmentsSwitchAutoConstantSensorAndBack) {
    FansScreenFixture f;
    auto* segments = f.find<ModeSegments>();
    ASSERT_NE(segments, nullptr);
    EXPECT_NE(f.find<FansAutoPane>(), nullptr);
    EXPECT_FALSE(f.find<FansFooter>()->apply()->isVisible()) << "no buttons in Auto";

    f.click(segments->segment(1));
    EXPECT_EQ(f.model->mode(), Mode::constant);
    // Apply has not been clicked: the segment alone brings both the edited and the applied mode to
    // constant.
    EXPECT_EQ(f.model->appliedMode(), Mode::constant) << "a segment applies its mode at once";
    EXPECT_EQ(f.screen->paneMode(), Mode::constant);
    EXPECT_EQ(f.cards().size(), 2U);
    EXPECT_TRUE(f.find<FansFooter>()->apply()->isVisible());
    EXPECT_EQ(f.find<FansFooter>()->sentence()->text(), "Holds the set speed regardless of temperature.");

    f.click(segments->segment(2));
    EXPECT_EQ(f.model->mode(), Mode::sensor);
    EXPECT_NE(f.find<FansSensorPane>(), nullptr);
    EXPECT_NE(f.find<PresetChips>(), nullptr);

    f.click(f.find<FansFooter>()->returnToAuto());
    EXPECT_EQ(f.model->mode(), Mode::automatic);
    EXPECT_EQ(f.screen->paneMode(), Mode::automatic);
    EXPECT_FALSE(f.find<FansFooter>()->returnToAuto()->isVisible());

    // "Take control" moves to Constant.
    f.click(f.find<FansAutoPane>()->takeControl());
    EXPECT_EQ(f.model->mode(), Mode::constant);
    EXPECT_EQ(f.screen->paneMode(), Mode::constant);
}

// First drags and clicks one fan's track while the fans are unlinked, then links them through the
// chip and checks that a single drag now writes both targets.
TEST(FansScreenWidget, TrackDragsHoldEachFanAloneOrLinked) {
    FansScreenFixture f(test::twoFans(), Mode::constant);
    f.model->setLinkedFans(false);
    auto cards = f.cards();
    ASSERT_EQ(cards.size(), 2U);
    FanTrack* right = cards[1]->track();
    const QRectF track = right->trackRect();
    // Clears the calls made while the fixture was set up, so the loop over the calls sees only
    // what the two drags wrote.
    f.harness.service->clearRecord();

    // Beyond the left end: the fan's minimum; beyond the right end: its maximum.
    test::drag(right, track.center().toPoint(), {QPoint(-50, 14)});
    EXPECT_EQ(f.model->selectedFan(), 1);
    EXPECT_EQ(f.model->fanTargets()[1], 1200);
    test::drag(right, track.center().toPoint(), {QPoint(right->width() + 80, 14)});
    EXPECT_EQ(f.model->fanTargets()[1], 6200);
    for (const auto& call : f.harness.service->calls()) {
        EXPECT_EQ(call.fanIndex, 1) << "only the dragged fan is written while unlinked";
    }
    // A plain click sets the speed under the pointer: the middle of the track is 3,700.
    QTest::mouseClick(right, Qt::LeftButton, Qt::NoModifier, track.center().toPoint());
    EXPECT_EQ(f.model->fanTargets()[1], 3700);

    // Linked: the link chip joins them and a drag moves both.
    auto* chip = f.find<LinkChip>();
    ASSERT_NE(chip, nullptr);
    QTest::mouseClick(chip, Qt::LeftButton, Qt::NoModifier, chip->chipRect().center().toPoint());
    EXPECT_TRUE(f.model->linkedFans());
    FanTrack* left = cards[0]->track();
    test::drag(left, left->trackRect().center().toPoint(), {QPoint(-5, 14)});
    EXPECT_EQ(f.model->fanTargets()[0], 1200);
    // This fan stood at 3,700 before the linked drag, so 1,200 shows that it moved along with the
    // left one.
    EXPECT_EQ(f.model->fanTargets()[1], 1200);
    EXPECT_TRUE(cards[0]->isActive());
    EXPECT_TRUE(cards[1]->isActive());
}

TEST(FansScreenWidget, ATrackWithNoWidthIgnoresTheDrag) {
    FansScreenFixture f(test::twoFans(), Mode::constant);
    auto cards = f.cards();
    ASSERT_FALSE(cards.empty());
    FanTrack* track = cards[0]->track();
    const auto targets = f.model->fanTargets();
    f.harness.service->clearRecord();
    // The margin at both ends takes up the entire width. With no length left, a position cannot be
    // turned into a share of the range, so the drag must neither write to the service nor change a
    // target.
    track->resize(static_cast<int>(2 * FanTrack::hitMargin), track->height()); // a track 0 wide
    test::drag(track, {3, 10}, {{5, 10}});
    EXPECT_TRUE(f.harness.service->calls().empty());
    EXPECT_EQ(f.model->fanTargets(), targets);
}

TEST(FansScreenWidget, TabsCardsAndHeaderFollowTheSelection) {
    FansScreenFixture f(test::twoFans(), Mode::sensor);
    auto* header = f.find<FansHeader>();
    ASSERT_NE(header, nullptr);
    ASSERT_TRUE(header->tabs()->isVisible()) << "two fans in Sensor-based mode show the tabs";
    // Tab 0 stands for both fans and tab n for fan n - 1, so tab 2 unlinks them and selects fan 1.
    f.click(header->tabs()->tab(2));
    EXPECT_FALSE(f.model->linkedFans());
    EXPECT_EQ(f.model->selectedFan(), 1);
    EXPECT_TRUE(header->tabs()->tab(2)->isSelected());
    EXPECT_EQ(header->keyAndRange(), "F1Ac \u00b7 1,200 \u2013 6,200 RPM");
    f.click(header->tabs()->tab(0));
    EXPECT_TRUE(f.model->linkedFans());
    EXPECT_EQ(header->keyAndRange(), "F0Ac + F1Ac \u00b7 1,200 \u2013 6,200 RPM");

    // Outside Sensor-based mode the header names the fan instead.
    f.model->setLinkedFans(false);
    f.model->setSelectedFan(1);
    f.click(f.find<ModeSegments>()->segment(1));
    EXPECT_FALSE(header->tabs()->isVisible());
    EXPECT_EQ(header->fanLabel(), "Right fan");
    // A tap on a card selects it.
    auto cards = f.cards();
    QTest::mouseClick(cards[0], Qt::LeftButton, Qt::NoModifier, {40, 10});
    EXPECT_EQ(f.model->selectedFan(), 0);
    EXPECT_TRUE(cards[0]->isActive());
    EXPECT_FALSE(cards[1]->isActive());
}

// The model announces every publication; in each mode, one that changes nothing the screen prints or
// draws since the last one repaints nothing, and a new selection repaints the header.
TEST(FansScreenWidget, APublicationThatChangesNothingShownRepaintsNothing) {
    for (Mode mode : {Mode::automatic, Mode::constant, Mode::sensor}) {
        FansScreenFixture f(test::twoFans(), mode);
        test::PaintedWidgets painted(*f.screen);
        // The first round brings every part up to date and `take` discards what that painted. Only
        // the second, identical round is measured, and it must leave the set empty.
        emit f.model->changed(); // each part takes what it prints
        emit f.model->displayChanged();
        painted.take();
        emit f.model->changed();
        emit f.model->displayChanged();
        EXPECT_EQ(painted.take(), std::set<std::string>{}) << int(mode);

        f.model->setLinkedFans(false);
        f.model->setSelectedFan(1);
        // `take` yields a set of class names, so the count is 1 however often the header was
        // painted.
        EXPECT_EQ(painted.take().count("norlo::FansHeader"), 1U) << int(mode);
    }
}

TEST(FansScreenWidget, OneFanAndThreeFans) {
    {
        // The scopes destroy the first screen and its model before the second ones are built.
        FansScreenFixture one({FanInfo{0, "Fan", "F0Ac", 1000, 5000}}, Mode::constant);
        EXPECT_EQ(one.cards().size(), 1U);
        EXPECT_EQ(one.find<LinkChip>(), nullptr);
        EXPECT_EQ(one.find<FansHeader>()->fanLabel(), "Fan");
        EXPECT_EQ(one.find<FansHeader>()->keyAndRange(), "F0Ac \u00b7 1,000 \u2013 5,000 RPM");
        one.model->setGlobalMode(Mode::sensor);
        test::settle();
        EXPECT_FALSE(one.find<FansHeader>()->tabs()->isVisible());
    }
    {
        auto fans = test::twoFans();
        fans.push_back(FanInfo{2, "Fan 3", "F2Ac", 900, 4000});
        FansScreenFixture three(fans, Mode::constant);
        auto cards = three.cards();
        ASSERT_EQ(cards.size(), 3U) << "a card for every listed fan";
        // Unlinked first, so that the tap on the third card selects that fan alone.
        three.model->setLinkedFans(false);
        QTest::mouseClick(cards[2], Qt::LeftButton, Qt::NoModifier, {40, 10});
        // The model accepts index 2, while the header describes only the first two fans and falls
        // back from 2 to 1.
        EXPECT_EQ(three.model->selectedFan(), 2);
        EXPECT_FALSE(cards[2]->isActive()) << "the third card is never active";
        EXPECT_EQ(three.find<FansHeader>()->fanLabel(), "Right fan") << "the header clamps to the second fan";
    }
}

TEST(FansScreenWidget, SensorPaneEditsTheCurveAndAppliesPresets) {
    FansScreenFixture f(test::twoFans(), Mode::sensor);
    auto* chips = f.find<PresetChips>();
    ASSERT_NE(chips, nullptr);
    QTest::mouseClick(chips->chips()[3], Qt::LeftButton);
    EXPECT_EQ(f.model->preset(), FanPreset::max);
    auto* plot = f.find<V2CurvePlot>();
    ASSERT_NE(plot, nullptr);
    EXPECT_EQ(plot->points(), f.model->curve().points);
    EXPECT_GT(plot->width(), 200);
    auto* frame = plot->parentWidget();
    // The frame has to be as tall as it asks to be at the width the layout gave it, which is what
    // keeps the plot's proportions. The area inside is then 32 to 15, about 2.13, within 0.05 for
    // whole pixels.
    EXPECT_EQ(frame->height(), frame->heightForWidth(frame->width())) << frame->width();
    EXPECT_NEAR(plot->plotSize().width() / plot->plotSize().height(), 32.0 / 15.0, 0.05);
}

// A screen reader hears each fan card's live speed and mode after the fan's name, as they change.
TEST(FansScreenWidget, EachCardTellsItsSpeedToAssistiveTechnology) {
    FansScreenFixture f(test::twoFans(), Mode::constant);
    auto cards = f.cards();
    ASSERT_EQ(cards.size(), 2U);
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(cards[0]);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->text(QAccessible::Name), "Left fan");
    EXPECT_TRUE(face->text(QAccessible::Description).startsWith("2,000 RPM"))
        << face->text(QAccessible::Description).toStdString();
    // The shown speeds step as the model's frames do, each step announced as a display change.
    SheetModelProbe::setFanDisplay(*f.model, {2400, 2000});
    emit f.model->displayChanged();
    test::settle();
    EXPECT_TRUE(face->text(QAccessible::Description).startsWith("2,400 RPM"))
        << face->text(QAccessible::Description).toStdString();
}

namespace {

// Tab follows what is seen: the pane's controls, then the footer's, whichever pane was built last.
// The fan tabs and the mode segments are one Tab stop each: the arrows, Home and End choose as a tap does,
// and the focus follows the choice with the keyboard's ring.
TEST(FansScreenWidget, ChoiceRowsAreOneTabStopWalkedWithTheArrows) {
    FansScreenFixture f(test::twoFans(), Mode::sensor);
    QApplication::setActiveWindow(f.screen.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.screen.get()));
    f.model->setLinkedFans(true);
    test::settle();
    struct Step {
        Qt::Key key;
        int chosen;
    };
    FanTabs* tabs = f.find<FansHeader>()->tabs();
    const std::vector<QAbstractButton*> tabButtons{tabs->tab(0), tabs->tab(1), tabs->tab(2)};
    // Reached with Tab (the window's first Tab stop holds the window's own focus until then).
    tabs->tab(0)->clearFocus();
    tabs->tab(0)->setFocus(Qt::TabFocusReason);
    test::expectChosenStop(tabs, tabButtons, 0);
    // Turns the model's state back into a tab index: 0 while linked, otherwise the selected fan
    // plus one, so fan 1 is tab 2.
    const auto tabChosen = [&] { return f.model->linkedFans() ? 0 : f.model->selectedFan() + 1; };
    // The third Right stays on 2, since the row stops at its ends and does not wrap around. Left
    // after End goes from 2 to 1.
    for (const Step& s : {Step{Qt::Key_Right, 1}, Step{Qt::Key_Right, 2}, Step{Qt::Key_Right, 2},
                          Step{Qt::Key_Home, 0}, Step{Qt::Key_End, 2}, Step{Qt::Key_Left, 1}}) {
        SCOPED_TRACE(QKeySequence(s.key).toString().toStdString());
        QTest::keyClick(QApplication::focusWidget(), s.key);
        test::settle();
        EXPECT_EQ(tabChosen(), s.chosen);
        test::expectChosenStop(tabs, tabButtons, s.chosen);
    }

    // The segments apply their mode, as a tap does; leaving Sensor-based hides the tabs.
    ModeSegments* segments = f.find<ModeSegments>();
    const std::vector<QAbstractButton*> modeButtons{segments->segment(0), segments->segment(1),
                                                    segments->segment(2)};
    // Focus goes to the segment of the current mode, sensor, which is the row's one Tab stop at
    // this moment.
    segments->segment(2)->setFocus(Qt::TabFocusReason);
    for (const Step& s :
         {Step{Qt::Key_Left, 1}, Step{Qt::Key_Home, 0}, Step{Qt::Key_Left, 0}, Step{Qt::Key_End, 2}}) {
        SCOPED_TRACE(QKeySequence(s.key).toString().toStdString());
        QTest::keyClick(QApplication::focusWidget(), s.key);
        test::settle();
        // Relies on the modes being numbered in the order of the segments: automatic 0, constant
        // 1, sensor 2.
        EXPECT_EQ(static_cast<int>(f.model->mode()), s.chosen);
        EXPECT_EQ(f.model->appliedMode(), f.model->mode());
        test::expectChosenStop(segments, modeButtons, s.chosen);
    }
    // Up and Down are not the row's, and modified arrows choose nothing.
    for (auto [key, modifiers] :
         {std::pair{Qt::Key_Up, Qt::NoModifier}, std::pair{Qt::Key_Down, Qt::NoModifier},
          std::pair{Qt::Key_Left, Qt::ControlModifier}}) {
        // The walk above ended on the last segment, so sensor mode and this focus are what each of
        // these keys must leave alone.
        QTest::keyClick(segments->segment(2), key, modifiers);
        EXPECT_EQ(f.model->mode(), Mode::sensor);
        EXPECT_EQ(QApplication::focusWidget(), segments->segment(2));
    }
}

TEST(FansScreenWidget, TabReachesThePaneBeforeTheFooter) {
    FansScreenFixture f(test::twoFans(), Mode::sensor);
    QApplication::setActiveWindow(f.screen.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.screen.get()));
    auto* footer = f.find<FansFooter>();
    ASSERT_NE(footer, nullptr);
    // Collects the visible widgets that accept focus by Tab. It is asked again after each mode
    // change, because the pane and the footer's visible buttons differ between modes.
    const auto stopsIn = [](QWidget* root) {
        std::vector<QWidget*> stops;
        for (auto* w : root->findChildren<QWidget*>()) {
            if ((w->focusPolicy() & Qt::TabFocus) != 0 && w->isVisible()) {
                stops.push_back(w);
            }
        }
        return stops;
    };
    // The pane made with the screen, then panes swapped in later.
    for (Mode mode : {Mode::sensor, Mode::constant, Mode::automatic, Mode::sensor}) {
        f.model->setGlobalMode(mode);
        test::settle();
        // Panes removed with `deleteLater` are destroyed only by this event, which ordinary event
        // processing in a test can leave pending. An old pane must not linger while the stops are
        // collected.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_EQ(f.screen->paneMode(), mode);
        const std::vector<QWidget*> footerStops = stopsIn(footer);
        const std::vector<QWidget*> paneList = stopsIn(f.screen->pane());
        // If either side has no stops there is no order to compare, which can happen when the
        // footer hides its buttons.
        if (footerStops.empty() || paneList.empty()) {
            continue;
        }
        std::set<QWidget*> paneStops(paneList.begin(), paneList.end());
        // From the card's first control on, by Tab alone.
        QWidget* first = f.screen->card()->nextInFocusChain();
        // The focus chain is a ring that also runs through widgets outside the card and ones that
        // Tab skips, so it is followed to the first usable control inside the card.
        while (!f.screen->card()->isAncestorOf(first) || (first->focusPolicy() & Qt::TabFocus) == 0) {
            first = first->nextInFocusChain();
        }
        first->setFocus(Qt::TabFocusReason);
        // Ticks off the focused widget before pressing Tab, until the focus enters the footer. The
        // limit of 80 ends the loop if it never does, and the check below then fails.
        for (int i = 0; i < 80 && !footer->isAncestorOf(QApplication::focusWidget()); ++i) {
            paneStops.erase(QApplication::focusWidget());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        EXPECT_TRUE(footer->isAncestorOf(QApplication::focusWidget())) << int(mode);
        // A control still in the set was not visited on the way, so Tab would reach it only after
        // the footer or not at all.
        EXPECT_TRUE(paneStops.empty())
            << int(mode) << ": " << paneStops.size() << " of the pane's controls come after the footer";
    }
}

} // namespace
