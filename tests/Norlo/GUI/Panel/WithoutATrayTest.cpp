// Norlo on a desktop with no tray (GNOME without its AppIndicator extension), and on one where the panel can
// only hang from a window (Wayland) or has no compositor: never running with nothing on screen.
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "Norlo/GUI/Kit/EnableControlSheet.h"
#include "Norlo/GUI/Kit/Motion.h"
#include "Norlo/GUI/Panel/NotchPanelView.h"
#include "Norlo/GUI/Panel/NotchPanelWindow.h"
#include "Norlo/GUI/Panel/PanelBody.h"
#include "Norlo/GUI/Panel/PanelCard.h"
#include "Norlo/GUI/Panel/PanelTabs.h"
#include "Norlo/GUI/Panel/TrayHostWatch.h"
#include "Norlo/GUI/Panel/TrayNotice.h"
#include "support/LanguageGuard.h"
#include "support/PrivateSessionBus.h"
#include "support/ShownWindow.h"
#include "tests/Norlo/GUI/Panel/FakeStatusNotifierWatcher.h"
#include "tests/Norlo/GUI/Panel/PanelTestSupport.h"

using namespace norlo;
using norlo::test::showsNow;

namespace {

// Far beyond any normal run: a guard against a hang, never a timing check.
constexpr int noTrayHangGuardMs = 60000;

struct QuitLog {
    int asked = 0;
    bool quits = false; // what the quit rules answer
};

NotchPanelController& launched(test::PanelHarness& h, QuitLog& log) {
    h.settings().setHasSeenWelcome(true);
    NotchPanelController& controller = h.make();
    controller.requestQuit = [&log] {
        ++log.asked;
        return log.quits;
    };
    controller.launch();
    h.steps.pass();
    return controller;
}

} // namespace

TEST(WithoutATrayTest, TheWindowOpensSaysWhyAndClosingItQuitsThroughTheQuitRules) {
    test::LanguageGuard english("en");
    ReduceMotionOverride still(true);
    test::PanelHarness h;
    QuitLog log;
    NotchPanelController& controller = launched(h, log);

    EXPECT_TRUE(controller.windowed());
    EXPECT_FALSE(controller.hasStatusItem());
    EXPECT_FALSE(showsNow(controller.panel())) << "no panel hanging from nothing";
    QWidget* window = controller.mainWindow();
    ASSERT_TRUE(showsNow(window));
    EXPECT_EQ(window->windowType(), Qt::Window) << "a window of its own has a taskbar entry";
    TrayNotice* notice = controller.trayNotice();
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isVisibleTo(window));
    EXPECT_TRUE(window->isAncestorOf(notice));
    EXPECT_TRUE(notice->accessibleName().contains("no tray")) << notice->accessibleName().toStdString();
    EXPECT_TRUE(notice->accessibleName().contains("AppIndicator"));

    // A second launch, or a refused norlo:// URL, brings the window forward: there is no icon to hang a
    // panel from.
    window->hide();
    controller.present();
    h.steps.pass();
    EXPECT_TRUE(showsNow(window));
    EXPECT_FALSE(showsNow(controller.panel()));

    // Closing it asks to quit; when the quit rules keep Norlo running (the user cancelled), it comes back.
    window->close();
    QTRY_COMPARE_WITH_TIMEOUT(log.asked, 1, noTrayHangGuardMs);
    EXPECT_TRUE(showsNow(window));
    // When they let it quit, it stays closed.
    log.quits = true;
    window->close();
    QTRY_COMPARE_WITH_TIMEOUT(log.asked, 2, noTrayHangGuardMs);
    test::deliverPending();
    EXPECT_FALSE(showsNow(window));
}

TEST(WithoutATrayTest, ATrayThatComesLaterBringsTheIconAndOneThatGoesBringsTheWindow) {
    ReduceMotionOverride still(true);
    test::PanelHarness h;
    QuitLog log;
    NotchPanelController& controller = launched(h, log);
    QWidget* window = controller.mainWindow();
    ASSERT_TRUE(showsNow(window));

    h.tray.set(true);
    EXPECT_TRUE(controller.hasStatusItem());
    EXPECT_FALSE(controller.windowed());
    EXPECT_TRUE(showsNow(window)) << "the window the user has stays";
    EXPECT_FALSE(controller.trayNotice()->isVisibleTo(window)) << "what it said is no longer so";

    // With the icon in a tray, closing the window leaves Norlo in the tray.
    window->close();
    test::deliverPending();
    EXPECT_EQ(log.asked, 0);
    EXPECT_FALSE(showsNow(window));

    // The tray goes (its panel quit, the extension was turned off): with nothing else on screen, the
    // window comes back, saying why.
    h.tray.set(false);
    EXPECT_FALSE(controller.hasStatusItem());
    EXPECT_TRUE(showsNow(window));
    EXPECT_TRUE(controller.trayNotice()->isVisibleTo(window));
}

// "Hide Norlo" (Ctrl+H) with no tray icon to come back from keeps the window's taskbar entry: it minimises.
// With a tray it hides the window, which the icon brings back.
TEST(WithoutATrayTest, HideNorloMinimisesTheWindowWhileThereIsNoTray) {
    test::LanguageGuard english("en");
    ReduceMotionOverride still(true);
    test::PanelHarness h;
    QuitLog log;
    NotchPanelController& controller = launched(h, log);
    auto* window = qobject_cast<QMainWindow*>(controller.mainWindow());
    ASSERT_TRUE(showsNow(window));
    const auto hideItem = [window]() -> QAction* {
        auto* bar = qobject_cast<QMenuBar*>(window->menuWidget());
        if (bar == nullptr) {
            return nullptr;
        }
        for (QAction* menu : bar->actions()) {
            for (QAction* a : menu->menu() ? menu->menu()->actions() : QList<QAction*>{}) {
                if (a->text() == "Hide Norlo") {
                    return a;
                }
            }
        }
        return nullptr;
    };
    QAction* hide = hideItem();
    ASSERT_NE(hide, nullptr);
    EXPECT_EQ(hide->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_H));
    hide->trigger();
    test::deliverPending();
    EXPECT_TRUE(window->isVisible()) << "nothing would bring a hidden window back";
    EXPECT_TRUE(window->isMinimized());

    h.tray.set(true);
    window->showNormal();
    test::deliverPending();
    hideItem()->trigger();
    test::deliverPending();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(log.asked, 0);
}

TEST(WithoutATrayTest, TheStartWaitsForTheTraysFirstAnswer) {
    ReduceMotionOverride still(true);
    for (bool tray : {false, true}) {
        SCOPED_TRACE(tray ? "a tray" : "no tray");
        test::PanelHarness h({FakeScreenInfo::externalDisplay()});
        h.tray.answered = false;
        QuitLog log;
        NotchPanelController& controller = launched(h, log);
        controller.present(); // a refused norlo:// URL given at the start
        h.steps.pass();
        EXPECT_EQ(controller.mainWindow(), nullptr);
        EXPECT_FALSE(showsNow(controller.panel()));
        EXPECT_FALSE(controller.hasStatusItem());

        h.tray.set(tray);
        h.steps.pass();
        EXPECT_EQ(controller.hasStatusItem(), tray);
        EXPECT_EQ(showsNow(controller.panel()), tray) << "with a tray, the panel says hello";
        EXPECT_EQ(showsNow(controller.mainWindow()), !tray) << "without one, the window does";
    }
}

TEST(WithoutATrayTest, TheNoticePutAwayIsRemembered) {
    test::PanelHarness h;
    QuitLog log;
    NotchPanelController& controller = launched(h, log);
    TrayNotice* notice = controller.trayNotice();
    ASSERT_NE(notice, nullptr);
    ASSERT_TRUE(notice->isVisibleTo(controller.mainWindow()));
    EXPECT_EQ(notice->dismissButton()->accessibleName(), notice->dismissButton()->text());

    {
        TrayNotice loose(h.tray, h.settings());
        EXPECT_FALSE(loose.isVisible()) << "with something to say but no window yet: not a window of its own";
    }

    QTest::mouseClick(notice->dismissButton(), Qt::LeftButton);
    EXPECT_TRUE(h.settings().trayNoticeDismissed());
    EXPECT_FALSE(notice->isVisibleTo(controller.mainWindow()));
    // The next start says nothing again.
    TrayNotice next(h.tray, h.settings());
    EXPECT_TRUE(next.isHidden());

    struct Case {
        bool known, available, dismissed, shows;
    };
    for (Case c : {Case{false, false, false, false}, Case{true, false, false, true},
                   Case{true, true, false, false}, Case{true, false, true, false}}) {
        EXPECT_EQ(TrayNotice::shows(c.known, c.available, c.dismissed), c.shows)
            << c.known << c.available << c.dismissed;
    }
}

// Wayland: Norlo cannot place its windows; the compositor places a window's child over the window.
TEST(WithoutATrayTest, WhereWindowsCannotBePlacedThePanelIsTheWindowsChild) {
    ReduceMotionOverride still(true);
    test::PanelHarness h({FakeScreenInfo::externalDisplay()});
    h.tray.present = true;
    h.placesWindows = false;
    QuitLog log;
    NotchPanelController& controller = launched(h, log);
    EXPECT_TRUE(controller.hasStatusItem());
    EXPECT_FALSE(showsNow(controller.panel())) << "not loose over other windows at the start";
    EXPECT_FALSE(showsNow(controller.mainWindow())) << "the icon in the tray is the start";

    // The icon's click with no window on screen: the window itself opens.
    controller.toggle();
    h.steps.pass();
    QWidget* window = controller.mainWindow();
    ASSERT_TRUE(showsNow(window));
    EXPECT_FALSE(showsNow(controller.panel()));

    // With the window on screen: the panel, a child of the window.
    controller.toggle();
    h.steps.pass();
    NotchPanelWindow* panel = controller.panel();
    ASSERT_TRUE(showsNow(panel));
    EXPECT_TRUE(controller.state().revealed());
    EXPECT_EQ(panel->hangsFrom(), window);
    ASSERT_NE(panel->windowHandle(), nullptr);
    EXPECT_EQ(panel->windowHandle()->transientParent(), window->windowHandle());
    // Centred to the nearest pixel (the window's menu bar can give it an odd height).
    EXPECT_EQ(panel->geometry(),
              PanelFrames::overWindow(QRectF(window->geometry()), PanelFrames::dropdownSize).toRect());

    // Closed from outside (the compositor's or a window manager's close): closed here too, and the next
    // click opens it.
    panel->hide();
    EXPECT_FALSE(controller.state().revealed());
    controller.toggle();
    h.steps.pass();
    EXPECT_TRUE(controller.state().revealed());
}

TEST(WithoutATrayTest, WithoutACompositorThePanelIsAnOpaqueWindowOfTheCardsSize) {
    ReduceMotionOverride still(true);
    const ScreenDescription screen = FakeScreenInfo::externalDisplay();
    test::PanelHarness h({screen});
    h.tray.present = true;
    h.composited = false;
    NotchPanelController& controller = h.make();
    controller.applySettings();
    controller.setIconAnchor(QPointF(1800, 10));
    controller.show();
    h.steps.pass();
    NotchPanelWindow* panel = controller.panel();
    ASSERT_TRUE(showsNow(panel));
    EXPECT_FALSE(panel->translucent());
    EXPECT_FALSE(panel->testAttribute(Qt::WA_TranslucentBackground));
    PanelCard* card = controller.panelView()->card();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(QRectF(panel->geometry()),
              PanelFrames::cardFrame(PanelFrames::underIcon(screen, 1800), QSizeF(card->size())));
    EXPECT_EQ(card->geometry(), QRect(QPoint(0, 0), panel->size()));
    // Cut to the card's rounded outline: its corners show what lies beneath, its middle is the card.
    const QRegion mask = panel->mask();
    EXPECT_TRUE(mask.contains(QPoint(panel->width() / 2, panel->height() / 2)));
    EXPECT_TRUE(mask.contains(QPoint(panel->width() / 2, 0)));
    for (QPoint corner : {QPoint(0, 0), QPoint(panel->width() - 1, 0), QPoint(0, panel->height() - 1),
                          QPoint(panel->width() - 1, panel->height() - 1)}) {
        EXPECT_FALSE(mask.contains(corner)) << corner.x() << "," << corner.y();
    }

    // Another tab, another height: the window follows the card, its top where it was.
    const QPoint top = panel->pos();
    const int before = card->height();
    controller.panelView()->setPanelTab(PanelTab::sensors);
    QTRY_VERIFY_WITH_TIMEOUT(card->height() != before, noTrayHangGuardMs);
    EXPECT_EQ(panel->size(), card->size());
    EXPECT_EQ(panel->pos(), top);

    // A compositor that starts meanwhile: the next opening is transparent around the card, with its shadow.
    controller.hide();
    h.steps.pass(NotchPanelController::hideFallbackMs);
    h.composited = true;
    controller.show();
    h.steps.pass();
    ASSERT_TRUE(showsNow(controller.panel()));
    EXPECT_TRUE(controller.panel()->translucent());
    EXPECT_EQ(controller.panel()->size(), PanelFrames::dropdownSize.toSize());
    EXPECT_TRUE(controller.panel()->mask().isEmpty());
}

// The whole way, over a session bus of the test's own with no tray on it, then a tray that registers.
TEST(WithoutATrayTest, OnASessionBusWithoutAWatcherThenWithOne) {
    ReduceMotionOverride still(true);
    test::PrivateSessionBus bus;
    if (!bus.running()) {
        GTEST_SKIP() << "no dbus-daemon to start a bus with";
    }
    TrayHostWatch watch(bus.connect(), false);
    test::PanelHarness h({FakeScreenInfo::externalDisplay()});
    h.trayHost = &watch;
    QuitLog log;
    NotchPanelController& controller = launched(h, log);
    QTRY_VERIFY_WITH_TIMEOUT(showsNow(controller.mainWindow()), noTrayHangGuardMs);
    EXPECT_TRUE(controller.windowed());
    EXPECT_FALSE(controller.hasStatusItem());
    EXPECT_TRUE(controller.trayNotice()->isVisibleTo(controller.mainWindow()));

    test::FakeStatusNotifierWatcher watcher(bus.connect(), true);
    ASSERT_TRUE(watcher.registerOnBus());
    QTRY_VERIFY_WITH_TIMEOUT(controller.hasStatusItem(), noTrayHangGuardMs);
    EXPECT_FALSE(controller.windowed());
    EXPECT_FALSE(controller.trayNotice()->isVisibleTo(controller.mainWindow()));
}
