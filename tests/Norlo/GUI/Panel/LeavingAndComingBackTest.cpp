// What a user meets at the start and on coming back: the panel a launch opens on a tray host stays open,
// the tray's menu holds its items before anyone opens it, and a second launch brings back what the user
// had (a minimised or hidden window) without dropping the panel over a window on screen.
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSystemTrayIcon>
#include <QTest>
#include <gtest/gtest.h>

#include "Norlo/GUI/Kit/Motion.h"
#include "Norlo/GUI/Panel/NotchPanelWindow.h"
#include "support/LanguageGuard.h"
#include "support/ShownWindow.h"
#include "tests/Norlo/GUI/Panel/PanelTestSupport.h"

using namespace norlo;
using norlo::test::showsNow;

namespace {

QStringList titles(const QMenu& menu) {
    QStringList out;
    for (QAction* a : menu.actions()) {
        out << (a->isSeparator() ? "-" : a->text());
    }
    return out;
}

QAction* menuItem(QWidget* window, const QString& title) {
    auto* main = qobject_cast<QMainWindow*>(window);
    auto* bar = main != nullptr ? qobject_cast<QMenuBar*>(main->menuWidget()) : nullptr;
    for (QAction* menu : bar != nullptr ? bar->actions() : QList<QAction*>{}) {
        for (QAction* a : menu->menu() ? menu->menu()->actions() : QList<QAction*>{}) {
            if (a->text() == title) {
                return a;
            }
        }
    }
    return nullptr;
}

} // namespace

// On a tray host the launch opens the panel under the icon. Whatever else lands in the launch's first turns
// (the tray host answering again over D-Bus, a setting being stored) leaves it open.
TEST(LeavingAndComingBackTest, TheLaunchPanelStaysOpenOnATrayHost) {
    ReduceMotionOverride still(true);
    struct Case {
        const char* what;
        bool trayAnswersAgain;
        bool settingLands;
        bool band; // the notch band setting (no notched screen here)
    };
    for (const Case& c :
         {Case{"tray answers again", true, false, false}, Case{"a setting lands", false, true, false},
          Case{"both, band setting on", true, true, true}}) {
        SCOPED_TRACE(c.what);
        test::PanelHarness h({FakeScreenInfo::externalDisplay()});
        h.settings().setHasSeenWelcome(true);
        h.settings().setNotchWidget(c.band);
        h.tray.present = true;
        NotchPanelController& controller = h.make();
        controller.launch();
        ASSERT_TRUE(controller.hasStatusItem());
        if (c.trayAnswersAgain) {
            h.tray.set(true);
        }
        if (c.settingLands) {
            h.settings().setHasSeenWelcome(true);
            h.settings().setTrayNoticeDismissed(!h.settings().trayNoticeDismissed());
        }
        h.steps.pass(NotchPanelController::hideFallbackMs + NotchPanelController::fadeMs);
        test::deliverPending();
        EXPECT_TRUE(showsNow(controller.panel()));
        EXPECT_TRUE(controller.state().revealed());
        EXPECT_FALSE(showsNow(controller.mainWindow()));
    }
}

// A tray host may read the menu's layout without announcing that it opens it (Xfce's Status Tray asks
// for the layout first and shows its own menu when it finds none): the items are there from the start, and
// follow the preset and a boost without the menu being opened.
TEST(LeavingAndComingBackTest, TheTrayMenuHoldsItsItemsBeforeItIsOpened) {
    test::LanguageGuard english("en");
    ReduceMotionOverride still(true);
    test::PanelHarness h({FakeScreenInfo::externalDisplay()});
    h.settings().setHasSeenWelcome(true);
    h.tray.present = true;
    NotchPanelController& controller = h.make();
    controller.applySettings();
    ASSERT_TRUE(controller.hasStatusItem());
    QMenu* menu = controller.statusItem()->contextMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(titles(*menu), QStringList({"Open Norlo", "Settings…", "-", "Silent", "Balanced", "Cool", "Max",
                                          "-", "Boost for 60 s", "Return to Auto", "-", "Quit Norlo"}));

    const auto checked = [menu] {
        QStringList out;
        for (QAction* a : menu->actions()) {
            if (a->isChecked()) {
                out << a->text();
            }
        }
        return out;
    };
    h.model->applyPreset(FanPreset::cool);
    h.steps.pass();
    EXPECT_EQ(checked(), QStringList({"Cool"}));
    h.model->armLease(LeaseKind::boost, 60.0);
    h.steps.pass();
    EXPECT_TRUE(titles(*menu).contains("Take back")) << titles(*menu).join("|").toStdString();

    // An item chosen from the menu refills it on the next turn, never while the item still runs.
    for (QAction* a : menu->actions()) {
        if (a->text() == "Silent") {
            a->trigger();
            break;
        }
    }
    h.steps.pass();
    EXPECT_EQ(checked(), QStringList({"Silent"}));
}

// A second launch (or a click on a launcher's entry while Norlo runs) brings back the window the user has,
// minimised or not, and opens the panel only when nothing of Norlo's is on screen.
TEST(LeavingAndComingBackTest, ASecondLaunchBringsBackWhatTheUserHad) {
    ReduceMotionOverride still(true);
    enum class Window { none, showing, minimised };
    struct Case {
        const char* what;
        bool tray;
        Window window;
        bool panelOpens;
    };
    for (const Case& c : {Case{"no tray, window minimised", false, Window::minimised, false},
                          Case{"no tray, window showing", false, Window::showing, false},
                          Case{"tray, window showing", true, Window::showing, false},
                          Case{"tray, window minimised", true, Window::minimised, false},
                          Case{"tray, no window", true, Window::none, true}}) {
        SCOPED_TRACE(c.what);
        test::PanelHarness h({FakeScreenInfo::externalDisplay()});
        h.settings().setHasSeenWelcome(true);
        h.tray.present = c.tray;
        NotchPanelController& controller = h.make();
        controller.launch();
        h.steps.pass(NotchPanelController::hideFallbackMs);
        if (c.window != Window::none) {
            controller.openMainWindow();
            h.steps.pass(NotchPanelController::hideFallbackMs);
        }
        QWidget* window = controller.mainWindow();
        if (c.window == Window::minimised) {
            window->showMinimized();
            test::deliverPending();
            ASSERT_TRUE(window->isMinimized());
        }

        controller.reopen();
        h.steps.pass();
        test::deliverPending();
        EXPECT_EQ(showsNow(controller.panel()), c.panelOpens);
        if (c.window != Window::none) {
            EXPECT_TRUE(showsNow(window));
            EXPECT_FALSE(window->isMinimized());
        }
    }
}

// "Hide Norlo" with no tray minimises the window where a window manager can; with none, a minimised
// window would stay on screen while Norlo counted it out of sight (its moving air stopped for good), so it
// hides, and the next launch brings it back, moving.
TEST(LeavingAndComingBackTest, HideWithoutAWindowManagerHidesAndASecondLaunchBringsItBack) {
    test::LanguageGuard english("en");
    ReduceMotionOverride still(true);
    for (bool windowManager : {true, false}) {
        SCOPED_TRACE(windowManager ? "a window manager" : "none");
        test::PanelHarness h({FakeScreenInfo::externalDisplay()});
        h.settings().setHasSeenWelcome(true);
        h.windowManager = windowManager;
        NotchPanelController& controller = h.make();
        controller.launch();
        h.steps.pass();
        QWidget* window = controller.mainWindow();
        ASSERT_TRUE(showsNow(window));
        QAction* hide = menuItem(window, "Hide Norlo");
        ASSERT_NE(hide, nullptr);
        hide->trigger();
        test::deliverPending();
        EXPECT_EQ(window->isMinimized(), windowManager);
        EXPECT_EQ(window->isVisible(), windowManager);

        controller.reopen();
        h.steps.pass();
        test::deliverPending();
        EXPECT_TRUE(showsNow(window));
        EXPECT_FALSE(window->isMinimized());

        // "Minimize" (Ctrl+M) likewise: with nobody to carry it out, the window stays as it is.
        QAction* minimize = menuItem(window, "Minimize");
        ASSERT_NE(minimize, nullptr);
        minimize->trigger();
        test::deliverPending();
        EXPECT_EQ(window->isMinimized(), windowManager);
        EXPECT_TRUE(showsNow(window));
    }
}
