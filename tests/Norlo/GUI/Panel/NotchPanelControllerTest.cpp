/*
 * Drives a NotchPanelController against a test harness that supplies screens, tray, settings,
 * environment variables and a step queue in place of the real ones. Work the controller puts off
 * runs when a test calls steps.pass, with or without milliseconds, so "before" and "after" a
 * delayed step can be told apart without real waiting. Tests then read the outcome from the
 * panel's geometry and visibility, the revealed state and whether the input monitors are
 * installed. Motion is reduced where an end state is wanted at once; where the animation itself
 * matters, the real event loop is awaited instead.
 */
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTest>

#include <gtest/gtest.h>

#include "Norlo/GUI/Kit/MemoryRelease.h"
#include "Norlo/GUI/Kit/Motion.h"
#include "Norlo/GUI/Kit/PlainButtons.h"
#include "Norlo/GUI/Panel/NotchPanelWindow.h"
#include "Norlo/GUI/Panel/PanelBody.h"
#include "Norlo/GUI/Panel/PanelCard.h"
#include "Norlo/GUI/Panel/TrayNotice.h"
#include "Norlo/GUI/Window/MainWindow.h"
#include "support/LanguageGuard.h"
#include "support/ShownWindow.h"
#include "tests/Norlo/GUI/Panel/PanelTestSupport.h"

using namespace norlo;

namespace {

// Separators become "-", so that a single list comparison checks the items, their order and their
// grouping.
QStringList titles(QMenu& menu) {
    QStringList out;
    for (QAction* a : menu.actions()) {
        out << (a->isSeparator() ? "-" : a->text());
    }
    return out;
}

// Matches the exact visible text and gives the first hit, or null when there is none. The text is
// the translated one, so the tests that use it pin the language to English first.
QAction* item(QMenu& menu, const QString& title) {
    for (QAction* a : menu.actions()) {
        if (a->text() == title) {
            return a;
        }
    }
    return nullptr;
}

// The panel's body, in the card of the dropdown or in the band it grows from.
PanelBody* bodyOf(NotchPanelView* view) {
    // Asked anew after a rebuild: the view may be the same while the body it holds is another one.
    return view->wrapMode() ? view->wrapBody() : view->card()->body();
}

} // namespace

TEST(NotchPanelControllerTest, OpenFrameForEachPlacement) {
    ReduceMotionOverride still(true);
    const ScreenDescription laptop = FakeScreenInfo::notchedLaptop();
    const ScreenDescription external = FakeScreenInfo::externalDisplay();
    struct Case {
        const char* what;
        ScreenDescription screen;
        // The notch-widget setting for this case. It makes a difference only on a notched screen:
        // the external display has it on and still gets the 424 wide dropdown.
        bool band;
        const char* anchorVariable;
        PanelPlacement placement;
        QRect expected;
    };
    // The expected frames are centred, so they start half a width left of the middle: 250 for the
    // 500 wide card grown from the notch, 212 for the 424 wide dropdown.
    const int mid = int(laptop.frame.center().x());
    const int extMid = int(external.frame.center().x());
    const int top = int(laptop.visibleFrame.top());
    const Case cases[] = {
        {"band on: grown from the notch", laptop, true, nullptr, PanelPlacement::notch,
         QRect(mid - 250, int(laptop.frame.top()), 500, 640)},
        {"band off: under the notch", laptop, false, nullptr, PanelPlacement::notch,
         QRect(mid - 212, top, 424, 640)},
        {"band off, placement icon", laptop, false, nullptr, PanelPlacement::icon,
         QRect(1200 - 212, top, 424, 640)},
        {"band off, variable icon", laptop, false, "icon", PanelPlacement::notch,
         QRect(1200 - 212, top, 424, 640)},
        {"band off, another variable", laptop, false, "notch", PanelPlacement::notch,
         QRect(mid - 212, top, 424, 640)},
        {"no notch: under the icon's screen middle", external, true, nullptr, PanelPlacement::notch,
         QRect(extMid - 212, int(external.visibleFrame.top()), 424, 640)},
    };
    // Each case gets its own harness, so no setting, variable or built panel carries over from the
    // case before.
    for (const Case& c : cases) {
        test::PanelHarness h({c.screen});
        h.settings().setNotchWidget(c.band);
        h.settings().setPanelPlacement(c.placement);
        // Null leaves the variable unset. Set to "icon" it wins over a placement of notch, and the
        // panel starts at 1200 - 212 = 988.
        if (c.anchorVariable) {
            h.variables["NORLO_PANEL_ANCHOR"] = c.anchorVariable;
        }
        h.tray.present = true;
        NotchPanelController& controller = h.make();
        controller.applySettings();
        // The tray icon was clicked at x = 1200 on the laptop; without a notch the anchor is unknown here
        // (the external screen does not hold that point) so the panel centres on its screen.
        controller.setIconAnchor(QPointF(c.screen.hasNotch() ? 1200 : extMid, 5));
        controller.show();
        // show() leaves the reveal to a queued step; the frame and the monitors are read only once
        // that has run.
        h.steps.pass();
        ASSERT_NE(controller.panel(), nullptr) << c.what;
        EXPECT_EQ(controller.panel()->geometry(), c.expected) << c.what;
        EXPECT_TRUE(controller.state().revealed()) << c.what;
        EXPECT_TRUE(controller.monitorsInstalled()) << c.what;
    }
}

TEST(NotchPanelControllerTest, WithoutAScreenThePanelIsBuiltButNotShown) {
    // The empty list is spelled out because a harness made without arguments comes with a screen
    // the panel can open on.
    test::PanelHarness h(std::vector<ScreenDescription>{});
    NotchPanelController& controller = h.make();
    controller.show();
    h.steps.pass();
    ASSERT_NE(controller.panel(), nullptr);
    EXPECT_FALSE(controller.panel()->isVisible());
    EXPECT_FALSE(controller.state().revealed());
    EXPECT_FALSE(controller.monitorsInstalled());
    // The window exists, but it was built for no display, so no display's id may be claimed for
    // it.
    EXPECT_EQ(controller.panelBuiltForDisplay(), std::nullopt);
}

TEST(NotchPanelControllerTest, OpensOnTheInvokingDisplayUntilItIsUnplugged) {
    ReduceMotionOverride still(true);
    const ScreenDescription laptop = FakeScreenInfo::notchedLaptop();
    const ScreenDescription external = FakeScreenInfo::externalDisplay();
    test::PanelHarness h({laptop, external});
    h.tray.present = true;
    NotchPanelController& controller = h.make();
    controller.applySettings();
    // The anchor lies on the external screen although the laptop is listed first: the point
    // clicked decides the display, not the order of the screens.
    controller.setIconAnchor(QPointF(external.frame.center().x(), 10));
    controller.toggle();
    h.steps.pass();
    EXPECT_EQ(controller.invokingDisplay(), external.displayID);
    EXPECT_EQ(controller.panelBuiltForDisplay(), external.displayID);
    EXPECT_TRUE(external.frame.contains(QRectF(controller.panel()->geometry()).center()));

    // A second click closes it; it is not moved while open.
    controller.toggle();
    // The state turns closed first and the window is withdrawn later, so the whole fallback has to
    // pass before visibility is asked.
    h.steps.pass(NotchPanelController::hideFallbackMs);
    EXPECT_FALSE(controller.state().revealed());
    EXPECT_FALSE(controller.panel()->isVisible());

    // The external display goes away: the next open falls to the focused (primary) one, rebuilt for it.
    h.screens.setScreens({laptop});
    // The anchor is not set again and still points into the display that is gone; the open must
    // cope with that stale point and not place the panel where no screen is.
    controller.show();
    h.steps.pass();
    EXPECT_EQ(controller.panelBuiltForDisplay(), laptop.displayID);
    EXPECT_TRUE(laptop.frame.contains(QRectF(controller.panel()->geometry()).center()));
}

TEST(NotchPanelControllerTest, HideThenShowWithinTheFallbackStaysOpen) {
    ReduceMotionOverride still(true);
    test::PanelHarness h;
    NotchPanelController& controller = h.make();
    controller.show();
    h.steps.pass();
    // Hiding has two stages: the state and the monitors go at once, while the window stays until
    // the fallback has run out.
    controller.hide();
    EXPECT_FALSE(controller.state().revealed());
    EXPECT_FALSE(controller.monitorsInstalled());
    h.steps.pass(300);
    // The counter belongs to the whole process and other tests may have raised it, so only the
    // change from here on counts.
    const std::size_t releases = MemoryRelease::releasesAsked();
    controller.show();
    // The first hide's fallback was due hideFallbackMs after that hide. This pass ends 300 ms
    // beyond that moment, so a fallback that show() had not voided would have withdrawn the panel
    // by now.
    h.steps.pass(NotchPanelController::hideFallbackMs);
    EXPECT_TRUE(controller.state().revealed());
    EXPECT_TRUE(controller.panel()->isVisible());
    EXPECT_EQ(MemoryRelease::releasesAsked(), releases) << "a panel that stays open keeps what it draws with";
    // Left alone, the fallback withdraws it, and what it drew with is handed back.
    controller.hide();
    // Stops one millisecond short, then takes that last one, which pins the withdrawal to the
    // exact end of the fallback.
    h.steps.pass(NotchPanelController::hideFallbackMs - 1);
    EXPECT_TRUE(controller.panel()->isVisible());
    h.steps.pass(1);
    EXPECT_FALSE(controller.panel()->isVisible());
    EXPECT_GT(MemoryRelease::releasesAsked(), releases);
}

// At a first start the panel opens and the welcome's window at once hides it again, before the panel's
// reveal has landed: the panel is closed then, and the first click on the icon opens it.
TEST(NotchPanelControllerTest, AClosingBeforeTheRevealLandsLeavesThePanelClosed) {
    ReduceMotionOverride still(true);
    test::PanelHarness h;
    h.tray.present = true;
    NotchPanelController& controller = h.make();
    controller.applySettings();
    // No pass follows here on purpose: the reveal is still queued when the main window opens. With
    // a pass in between, the panel would already be open and this order of events would go
    // untested.
    controller.show();
    h.model->setShowingWelcome(true);
    controller.openMainWindow();
    h.steps.pass(NotchPanelController::hideFallbackMs);
    EXPECT_FALSE(controller.state().revealed()) << "counted open while hidden";
    // toggle() goes by the recorded state. Had that been left at open while the window was hidden,
    // this click would close and nothing would appear.
    controller.toggle();
    h.steps.pass();
    EXPECT_TRUE(controller.state().revealed()) << "the first click did not open the panel";
}

// The icon's menu, opened over the open panel, takes its own clicks and keys: choosing an item, or leaving
// the menu with Escape, leaves the panel open.
TEST(NotchPanelControllerTest, TheIconsMenuLeavesAnOpenPanelOpen) {
    test::LanguageGuard english("en");
    ReduceMotionOverride still(true);
    test::PanelHarness h;
    NotchPanelController& controller = h.make();
    controller.show();
    h.steps.pass();
    ASSERT_TRUE(controller.state().revealed());
    // Both rounds use the same open panel, so the second also relies on the first having left it
    // open. The menu is new each time.
    for (const bool choose : {true, false}) {
        QMenu menu;
        controller.fillContextMenu(menu);
        menu.popup(QPoint(1400, 40));
        ASSERT_TRUE(menu.isVisible());
        // The menu must really be the popup that takes the input, or the click and the key below
        // would not test what they seem to.
        ASSERT_EQ(QApplication::activePopupWidget(), &menu);
        if (choose) {
            QAction* returnToAuto = item(menu, "Return to Auto");
            ASSERT_NE(returnToAuto, nullptr);
            QTest::mouseClick(&menu, Qt::LeftButton, {}, menu.actionGeometry(returnToAuto).center());
        } else {
            QTest::keyClick(&menu, Qt::Key_Escape);
        }
        // Runs the full fallback, so that a close wrongly begun by the menu's click or key would
        // have finished and shown itself.
        h.steps.pass(NotchPanelController::hideFallbackMs);
        EXPECT_TRUE(controller.state().revealed()) << (choose ? "an item chosen" : "Escape in the menu");
    }
}

TEST(NotchPanelControllerTest, EscapeClosesAndIsConsumedOtherKeysPass) {
    ReduceMotionOverride still(true);
    test::PanelHarness h;
    NotchPanelController& controller = h.make();
    // The line edit is a window of its own, outside the panel: the controller's filter sees keys
    // meant for other widgets of the application too.
    QLineEdit field;
    field.show();
    controller.show();
    h.steps.pass();

    QTest::keyClick(&field, Qt::Key_A);
    EXPECT_EQ(field.text(), "a");
    EXPECT_TRUE(controller.state().revealed());

    // Built and sent by hand, because the event object must still be there afterwards to be asked
    // whether it was accepted.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    field.setText("kept");
    QApplication::sendEvent(&field, &escape);
    EXPECT_TRUE(escape.isAccepted());
    // The close is looked for only after a pass, as it may be queued from within the key's
    // delivery.
    h.steps.pass();
    EXPECT_FALSE(controller.state().revealed());
    // Once closed, Escape is the field's own again (the filter is gone).
    EXPECT_FALSE(controller.monitorsInstalled());
}

// Opened again (from the tray, by the pointer), the panel starts at its first stop without the keyboard's
// ring, wherever the keys left the focus when it closed.
TEST(NotchPanelControllerTest, EveryOpeningStartsAtTheFirstStopUnringed) {
    ReduceMotionOverride still(true);
    test::PanelHarness h;
    NotchPanelController& controller = h.make();
    controller.show();
    h.steps.pass();
    NotchPanelWindow* window = controller.panel();
    ASSERT_NE(window, nullptr);
    // Focus and its ring are only meaningful in an active window, and activation comes from the
    // window system, so it is awaited in real time and not through the steps.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    PanelBody* body = bodyOf(controller.panelView());
    ASSERT_NE(body, nullptr);
    QWidget* first = body->tabRow()->button(PanelTab::fans);
    EXPECT_EQ(window->focusWidget(), first);
    // Having focus and wearing the ring are separate: the first tab holds the focus here, yet
    // nothing marks it as reached by key.
    EXPECT_FALSE(hasKeyboardFocus(first)) << "opening is no key's doing";

    QWidget* open = body->footer()->openButton();
    restoreFocus(open, true); // where the keys left it
    ASSERT_TRUE(hasKeyboardFocus(open));
    controller.hide();
    h.steps.pass(NotchPanelController::hideFallbackMs);
    ASSERT_FALSE(window->isVisible());

    controller.show();
    h.steps.pass();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    // The body is the one from before, so the focus found at the first tab was put back by the
    // opening and is not just the starting state of a new body.
    ASSERT_EQ(bodyOf(controller.panelView()), body) << "the same panel, shown again";
    EXPECT_EQ(window->focusWidget(), first);
    EXPECT_FALSE(hasKeyboardFocus(first));
    EXPECT_FALSE(hasKeyboardFocus(open));
}

TEST(NotchPanelControllerTest, AClickElsewhereInTheApplicationClosesAClickInThePanelDoesNot) {
    ReduceMotionOverride still(true);
    test::PanelHarness h;
    NotchPanelController& controller = h.make();
    QWidget other;
    other.resize(200, 200);
    other.show();
    controller.show();
    h.steps.pass();
    NotchPanelView* view = controller.panelView();
    ASSERT_NE(view, nullptr);
    // The click inside comes first, while the panel is open; the pass after it gives a wrongly
    // queued close the chance to run before the state is read.
    QTest::mouseClick(view->card(), Qt::LeftButton, {}, QPoint(20, 100));
    h.steps.pass();
    EXPECT_TRUE(controller.state().revealed());

    // The other widget is a top-level window of the same application, so this click reaches it
    // through the application the controller listens to.
    QTest::mouseClick(&other, Qt::LeftButton, {}, QPoint(10, 10));
    h.steps.pass();
    EXPECT_FALSE(controller.state().revealed());
}

TEST(NotchPanelControllerTest, SettingsChangeDropsAClosedPanelFadingUnlessMotionIsReduced) {
    for (bool reduce : {true, false}) {
        ReduceMotionOverride motion(reduce);
        test::PanelHarness h;
        NotchPanelController& controller = h.make();
        controller.show();
        h.steps.pass();
        controller.hide();
        h.steps.pass(NotchPanelController::hideFallbackMs);
        // A hidden panel is kept for the next opening; only the settings being applied makes the
        // controller drop it.
        ASSERT_NE(controller.panel(), nullptr);
        controller.applySettings();
        if (reduce) {
            // With motion reduced there is no fade, so the panel must be gone as soon as
            // applySettings returns.
            EXPECT_EQ(controller.panel(), nullptr);
        } else {
            ASSERT_NE(controller.panel(), nullptr);                                // fading
            // The fade runs on the real event loop, not on the harness's steps, so it has to be
            // polled for.
            QTRY_COMPARE_WITH_TIMEOUT(controller.panel() == nullptr, true, 20000); // a hang guard
        }
    }
}

TEST(NotchPanelControllerTest, AnOpenPanelSurvivesSettingsChanges) {
    ReduceMotionOverride still(true);
    test::PanelHarness h;
    NotchPanelController& controller = h.make();
    controller.show();
    h.steps.pass();
    // The pointer is kept to show that the window is the same one afterwards, not an equal one
    // built anew.
    NotchPanelWindow* open = controller.panel();
    h.settings().setTemperatureUnit(TemperatureUnit::fahrenheit);
    h.steps.pass();
    EXPECT_EQ(controller.panel(), open);
    EXPECT_TRUE(controller.state().revealed());
}

TEST(NotchPanelControllerTest, BandWithoutANotchedScreenNeverLeavesAnInvisiblePanel) {
    ReduceMotionOverride still(true);
    test::PanelHarness h({FakeScreenInfo::externalDisplay(0)});
    h.settings().setNotchWidget(true);
    NotchPanelController& controller = h.make();
    controller.applySettings();
    controller.show();
    h.steps.pass();
    // The band is asked for, but with no notch to grow from the panel takes the dropdown's 424 by
    // 640 instead of the card's 500 by 640.
    EXPECT_EQ(controller.panel()->size(), QSize(424, 640));
    controller.hide();
    h.steps.pass(NotchPanelController::hideFallbackMs);
    // On a notched screen a closed panel goes back to being the band and stays visible. Here there
    // is no band to go back to, so the window itself must be withdrawn.
    EXPECT_FALSE(controller.panel()->isVisible());
}

TEST(NotchPanelControllerTest, BandSitsOnTheNotchWhileClosed) {
    ReduceMotionOverride still(true);
    const ScreenDescription laptop = FakeScreenInfo::notchedLaptop();
    test::PanelHarness h({laptop});
    h.settings().setNotchWidget(true);
    NotchPanelController& controller = h.make();
    controller.applySettings();
    ASSERT_NE(controller.panel(), nullptr);
    // Nothing has called show(): applying the settings alone puts the band on the screen.
    EXPECT_TRUE(controller.panel()->isVisible());
    const QSize band = controller.panelView()->bandFittingSize();
    EXPECT_EQ(controller.panel()->geometry(), QRect(int(laptop.frame.center().x()) - band.width() / 2,
                                                    int(laptop.frame.top()), band.width(), band.height()));
    // While the welcome shows, the band goes.
    h.model->setShowingWelcome(true);
    // The model is changed first and the event posted after it, since the event is what makes the
    // controller look at the model again.
    h.models.events.post(AppEvents::welcomeVisibilityChangedName);
    // Either outcome will do, the panel dropped or merely hidden, as long as nothing is left on
    // the screen.
    EXPECT_FALSE(controller.panel() && controller.panel()->isVisible());
}

// Without a tray the window says so above its content: the welcome keeps its whole size below that note
// instead of giving it the note's height.
TEST(NotchPanelControllerTest, TheNoTrayNoteTakesNothingFromTheWelcome) {
    test::LanguageGuard english("en");
    ReduceMotionOverride still(true);
    test::PanelHarness h;
    NotchPanelController& controller = h.make();
    h.model->setShowingWelcome(true);
    controller.openMainWindow();
    QWidget* w = controller.mainWindow();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(controller.trayNotice() != nullptr && controller.trayNotice()->isVisibleTo(w));
    auto* welcome = w->findChild<QWidget*>(QString::fromLatin1(NotchPanelController::welcomeObjectName));
    ASSERT_NE(welcome, nullptr);
    // Lets the pending layout work run first; heights read before it could still be those from
    // before the note took its place.
    test::deliverPending();
    // The height may exceed the welcome's own, but falling below it would mean that the note had
    // taken its room from the content.
    EXPECT_GE(welcome->height(), NotchPanelController::welcomeWindowSize.height());
    EXPECT_EQ(welcome->width(), NotchPanelController::welcomeWindowSize.width());
    EXPECT_EQ(w->minimumSize(), w->size()) << "the welcome's window keeps that size";
}

TEST(NotchPanelControllerTest, WelcomeSizesTheMainWindowThenItGrowsBack) {
    test::LanguageGuard english("en");
    ReduceMotionOverride still(true);
    test::PanelHarness h;
    h.tray.present = true; // no notice above the welcome
    NotchPanelController& controller = h.make();
    h.model->setShowingWelcome(true);
    controller.openMainWindow();
    QWidget* w = controller.mainWindow();
    ASSERT_NE(w, nullptr);
    // The sizes are the content's: the window's menu bar sits above it.
    const auto window = [w](QSize content) { return MainWindowSize::windowFor(*w, content); };
    EXPECT_EQ(w->size(), window({620, 470}));
    EXPECT_EQ(w->minimumSize(), window({620, 470}));
    const QPoint centre = w->geometry().center();

    h.model->setShowingWelcome(false);
    h.models.events.post(AppEvents::welcomeVisibilityChangedName);
    EXPECT_EQ(w->size(), window({1200, 820}));
    EXPECT_EQ(w->minimumSize(), window({MainWindow::minimumWidth, MainWindow::minimumHeight}));
    // QRect's centre is a whole number: 309 pixels from the left for a width of 620, 599 for 1200.
    // Rounding may cost a pixel in each direction, hence 2 in all.
    EXPECT_LE((w->geometry().center() - centre).manhattanLength(), 2);
}

// With motion, the window grows from the welcome's size about its centre: it does not first take the full
// size at its old corner (its new minimum applied at once) and then slide.
TEST(NotchPanelControllerTest, AfterTheWelcomeTheWindowGrowsFromWhereItIs) {
    test::LanguageGuard english("en");
    test::PanelHarness h;
    NotchPanelController& controller = h.make();
    h.model->setShowingWelcome(true);
    {
        // Motion is reduced only for the opening, so that the welcome's size is final when it is
        // recorded below; the growth itself then runs with motion on.
        ReduceMotionOverride still(true);
        controller.openMainWindow();
    }
    QWidget* w = controller.mainWindow();
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    const QRect welcome = w->geometry();
    ReduceMotionOverride moving(false);
    h.model->setShowingWelcome(false);
    h.models.events.post(AppEvents::welcomeVisibilityChangedName);
    // The event loop has not turned since the post, so any change seen here was made at once and
    // not by the animation.
    EXPECT_EQ(w->geometry(), welcome) << "the window jumped before it grew";
    // Qt enlarges a window that is smaller than its new minimum, so raising the minimum before the
    // growth would cause the very jump this test rules out.
    EXPECT_TRUE(w->minimumSize().width() <= welcome.width() && w->minimumSize().height() <= welcome.height());
    const QSize full = MainWindowSize::windowFor(*w, {1200, 820});
    // The bound only guards against an animation that never ends.
    QTRY_COMPARE_WITH_TIMEOUT(w->size(), full, 20000);
    // About the centre, within the halves the odd sizes round away.
    EXPECT_LE((w->geometry().center() - welcome.center()).manhattanLength(), 3);
    // The larger minimum is set once the window has grown and may come a moment after the final
    // size, so it gets a wait of its own.
    QTRY_COMPARE_WITH_TIMEOUT(
        w->minimumSize(),
        MainWindowSize::windowFor(*w, {MainWindow::minimumWidth, MainWindow::minimumHeight}), 20000);
}

TEST(NotchPanelControllerTest, ContextMenuItemsAndActions) {
    test::LanguageGuard english("en");
    {
        // Without fans the presets, the boost and the return to auto have nothing to act on, and
        // the menu shrinks to opening, settings and quitting.
        test::PanelHarness h({FakeScreenInfo::notchedLaptop()},
                             std::make_shared<test::FakeFanService>(std::vector<FanInfo>{}));
        NotchPanelController& controller = h.make();
        QMenu menu;
        controller.fillContextMenu(menu);
        EXPECT_EQ(titles(menu), (QStringList{"Open Norlo", "Settings\u2026", "-", "Quit Norlo"}));
        // Called directly because the menu offers no such item here; the action has to hold by
        // itself when there is no fan.
        controller.menuToggleBoost(); // no fans: nothing
        EXPECT_FALSE(h.model->leaseActive());
    }
    test::PanelHarness h;
    NotchPanelController& controller = h.make();
    QMenu menu;
    controller.fillContextMenu(menu);
    EXPECT_EQ(titles(menu), (QStringList{"Open Norlo", "Settings\u2026", "-", "Silent", "Balanced", "Cool",
                                         "Max", "-", "Boost for 60 s", "Return to Auto", "-", "Quit Norlo"}));
    // Starts from no preset at all, so that no item may carry a mark until one is chosen.
    h.model->returnToAuto();
    h.model->setPreset(std::nullopt);
    controller.fillContextMenu(menu);
    for (const char* preset : {"Silent", "Balanced", "Cool", "Max"}) {
        EXPECT_FALSE(item(menu, preset)->isChecked()) << preset;
    }
    item(menu, "Cool")->trigger();
    EXPECT_EQ(h.model->preset(), FanPreset::cool);
    // The menu shows the model as it was when filled, so it is filled again after each change, and
    // its items are looked up anew and not kept from the earlier filling.
    controller.fillContextMenu(menu);
    EXPECT_TRUE(item(menu, "Cool")->isChecked());
    EXPECT_FALSE(item(menu, "Max")->isChecked());
    EXPECT_EQ(item(menu, "Cool")->data().toString(), "Cool");

    item(menu, "Boost for 60 s")->trigger();
    EXPECT_TRUE(h.model->leaseActive());
    controller.fillContextMenu(menu);
    // While the boost's lease runs, the same place in the menu offers to end it, so the title
    // changes with the state.
    ASSERT_NE(item(menu, "Take back"), nullptr);
    item(menu, "Take back")->trigger();
    EXPECT_FALSE(h.model->leaseActive());
    EXPECT_EQ(h.model->preset(), FanPreset::cool); // what ran before the boost is back

    // The name must match exactly, case included: "Cool" is what the item carries as its data, and
    // both "cool" and "Turbo" leave the preset as it was.
    controller.menuApplyPreset("cool"); // not a raw value: nothing
    controller.menuApplyPreset("Turbo");
    EXPECT_EQ(h.model->preset(), FanPreset::cool);

    int settingsPosts = 0;
    QObject::connect(&h.models.events, &AppEvents::norloShowSettings, [&] { ++settingsPosts; });
    item(menu, "Settings\u2026")->trigger();
    EXPECT_EQ(settingsPosts, 1);
    int quits = 0;
    // The hook takes the request in place of a real quit, so the item can be triggered and
    // counted.
    controller.requestQuit = [&] {
        ++quits;
        return false;
    };
    item(menu, "Quit Norlo")->trigger();
    EXPECT_EQ(quits, 1);
}

TEST(NotchPanelControllerTest, StatusItemRedrawsOncePerBurstAndOnlyOnNewContent) {
    test::PanelHarness h;
    h.tray.present = true;
    NotchPanelController& controller = h.make();
    controller.applySettings();
    ASSERT_TRUE(controller.hasStatusItem());
    // The first image is drawn within applySettings, before any step has run.
    const int first = controller.menuBarRenders();
    EXPECT_EQ(first, 1);
    // Clears what the start left in the queue, so that the single pending step counted below can
    // only come from the burst of five requests.
    h.steps.pass();
    for (int i = 0; i < 5; ++i) {
        controller.setNeedsMenuBarRedraw();
    }
    EXPECT_EQ(h.steps.pending(), 1u);
    h.steps.pass();
    EXPECT_EQ(controller.menuBarRenders(), first); // same readings: the image stays

    h.settings().setTemperatureUnit(TemperatureUnit::fahrenheit);
    h.steps.pass();
    // The unit changes what the item shows, so the next pass draws once more. No applySettings
    // call is needed: the controller follows the settings by itself.
    EXPECT_EQ(controller.menuBarRenders(), first + 1);
    EXPECT_TRUE(controller.statusItem()->toolTip().contains("\u00B0F"));

    // Switching the item off removes it at once; on again makes a new one.
    h.settings().setShowMenuBar(false);
    h.steps.pass();
    EXPECT_FALSE(controller.hasStatusItem());
    h.settings().setShowMenuBar(true);
    h.steps.pass();
    EXPECT_TRUE(controller.hasStatusItem());
}

TEST(NotchPanelControllerTest, ClickActionMenuNeverOpensThePanel) {
    ReduceMotionOverride still(true);
    test::PanelHarness h;
    h.tray.present = true;
    h.settings().setClickAction(ClickAction::menu);
    NotchPanelController& controller = h.make();
    controller.applySettings();
    // toggle() is the icon's click. With the menu chosen as its action, it must leave the panel's
    // state alone.
    controller.toggle();
    h.steps.pass();
    EXPECT_FALSE(controller.state().revealed());
}

TEST(NotchPanelControllerTest, ClosedBandFollowsItsReadingsWidth) {
    ReduceMotionOverride still(true);
    const ScreenDescription laptop = FakeScreenInfo::notchedLaptop();
    test::PanelHarness h({laptop});
    h.settings().setNotchWidget(true);
    h.settings().setNotchAssignment({{NotchStat::temperature, NotchSide::left}});
    NotchPanelController& controller = h.make();
    // Feeds one reading, then runs 200 frames so that the value shown has settled before a width
    // is measured. The fans stay at 2000, so only the temperature can change the width.
    const auto heatTo = [&](double celsius) {
        SheetModelProbe::tick(*h.model, test::snapshot(celsius, {2000, 2000}));
        for (int frame = 0; frame < 200; ++frame) {
            SheetModelProbe::frame(*h.model);
        }
    };
    // The one-digit reading is in place before the band is first built, which gives the narrow
    // width to compare with.
    heatTo(9);
    controller.applySettings();
    ASSERT_TRUE(controller.panel() && controller.panel()->isVisible());
    const int narrow = controller.panel()->width();

    // One more digit on each shoulder: the window widens about the notch's centre.
    heatTo(100);
    const int wide = controller.panel()->width();
    EXPECT_GT(wide, narrow);
    EXPECT_EQ(wide, controller.panelView()->bandFittingSize().width());
    EXPECT_NEAR(controller.panel()->geometry().center().x(), laptop.frame.center().x(), 1);

    // An open panel keeps its card's size whatever the readings do.
    controller.show();
    h.steps.pass();
    const QSize open = controller.panel()->size();
    // The same drop would narrow a closed band, so an unchanged size here shows that the open
    // panel does not follow the readings.
    heatTo(9);
    EXPECT_EQ(controller.panel()->size(), open);
}

TEST(NotchPanelControllerTest, ALanguageChangeRebuildsTheOpenPanelAtOnceOnItsTab) {
    ReduceMotionOverride still(true);
    test::LanguageGuard english("en");
    // The body lives in the card for the dropdown and in the band's view otherwise, and the
    // rebuild has to work in both places.
    for (bool band : {false, true}) {
        SCOPED_TRACE(band ? "grown from the band" : "dropdown");
        test::PanelHarness h;
        h.settings().setNotchWidget(band);
        NotchPanelController& controller = h.make();
        controller.applySettings();
        controller.show();
        h.steps.pass();
        NotchPanelWindow* window = controller.panel();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        const QRect frame = window->geometry();
        PanelBody* body = bodyOf(controller.panelView());
        ASSERT_NE(body, nullptr);
        body->setTab(PanelTab::sensors);
        // Widgets removed with deleteLater go only when such events are delivered; this clears the
        // old tab before the focus is set and the language changes.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the fans tab's controls
        body->tabRow()->button(PanelTab::sensors)->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(hasKeyboardFocus(body->tabRow()->button(PanelTab::sensors)));
        EXPECT_EQ(body->footer()->settingsButton()->accessibleName(), "Settings");

        h.settings().setLanguage(std::string("de"));
        h.steps.pass(); // the settings' own follow-up turn, which must not close or drop the open panel

        EXPECT_EQ(controller.panel(), window) << "the same window";
        EXPECT_EQ(window->geometry(), frame);
        EXPECT_TRUE(controller.state().revealed());
        NotchPanelView* view = controller.panelView();
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->panelTab(), PanelTab::sensors);
        // From here on the old body may be deleted, so its pointer is only compared with the new
        // one, never followed.
        PanelBody* rebuilt = bodyOf(view);
        ASSERT_NE(rebuilt, nullptr);
        EXPECT_NE(rebuilt, body);
        EXPECT_TRUE(rebuilt->isVisibleTo(window));
        EXPECT_EQ(rebuilt->tab(), PanelTab::sensors);
        EXPECT_EQ(rebuilt->footer()->settingsButton()->accessibleName(), "Einstellungen");
        EXPECT_EQ(rebuilt->footer()->openButton()->text(), "Norlo öffnen");
        EXPECT_EQ(rebuilt->tabRow()->accessibleName(), "Panel-Reiter");
        // The focused tab button was replaced along with the body, so the focus must be handed to
        // its counterpart, ring included, or the next key would go nowhere useful.
        EXPECT_EQ(window->focusWidget(), rebuilt->tabRow()->button(PanelTab::sensors))
            << "the keyboard stays";
        EXPECT_TRUE(hasKeyboardFocus(rebuilt->tabRow()->button(PanelTab::sensors))) << "with its ring";

        // Closing it afterwards needs no second rebuild.
        controller.hide();
        h.steps.pass(NotchPanelController::hideFallbackMs);
        EXPECT_FALSE(controller.state().revealed());
        // Clears the language again, so that the German of this round does not reach the next one,
        // which expects "Settings" first.
        h.settings().setLanguage(std::nullopt);
    }
}
