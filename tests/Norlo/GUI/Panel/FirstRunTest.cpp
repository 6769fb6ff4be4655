// The first start as a new user meets it: the welcome in a small window, then the main window, and never
// the welcome again.
#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include "Norlo/GUI/Kit/Motion.h"
#include "Norlo/GUI/Settings/WelcomeScreen.h"
#include "Norlo/GUI/Window/MainWindow.h"
#include "support/LanguageGuard.h"
#include "tests/Norlo/GUI/Panel/PanelTestSupport.h"

using namespace norlo;

namespace {

TEST(FirstRunTest, WelcomeThenTheMainWindowAndNeverTheWelcomeAgain) {
    test::LanguageGuard english("en");
    ReduceMotionOverride still(true);
    struct Case {
        ControlAvailability availability;
        bool pressPrimary; // "Get started" when control is ready, else "Not now"
    };
    for (Case c :
         {Case{ControlAvailability::available, true}, Case{ControlAvailability::needsHelper, false}}) {
        test::PanelHarness h;
        h.tray.present = true; // no notice above the welcome
        ASSERT_FALSE(h.settings().hasSeenWelcome());
        // The window's views announce the end of the welcome on the application's own channel.
        QObject::connect(&AppEvents::shared(), &AppEvents::norloWelcomeVisibilityChanged, &h.models.events,
                         [&h] { h.models.events.post(AppEvents::welcomeVisibilityChangedName); });
        h.model->setPinnedAvailability(c.availability);
        h.model->setControlAvailability(c.availability);

        NotchPanelController& controller = h.make();
        h.model->presentWelcomeIfUnseen();
        ASSERT_TRUE(h.model->showingWelcome());
        EXPECT_TRUE(h.settings().hasSeenWelcome()) << "stored as soon as it is shown";
        controller.openMainWindow();
        QWidget* w = controller.mainWindow();
        ASSERT_NE(w, nullptr);
        // The sizes are the content's: the window's menu bar sits above it.
        const auto window = [w](QSize content) { return MainWindowSize::windowFor(*w, content); };
        EXPECT_EQ(w->size(), window(WelcomeScreen::windowSize()));
        const QPoint centre = w->geometry().center();

        auto* welcome = w->findChild<WelcomeScreen*>();
        ASSERT_NE(welcome, nullptr);
        EXPECT_EQ(welcome->notNowButton()->isVisible(), !c.pressPrimary);
        QAbstractButton* button = c.pressPrimary ? static_cast<QAbstractButton*>(welcome->primaryButton())
                                                 : static_cast<QAbstractButton*>(welcome->notNowButton());
        EXPECT_EQ(button->text(), c.pressPrimary ? "Get started" : "Not now");
        QTest::mouseClick(button, Qt::LeftButton);

        EXPECT_FALSE(h.model->showingWelcome());
        EXPECT_EQ(w->findChild<WelcomeScreen*>(), nullptr);
        EXPECT_EQ(w->size(), window({MainWindow::contentWidth, MainWindow::contentHeight}));
        EXPECT_LE((w->geometry().center() - centre).manhattanLength(), 2) << "grows about its centre";
        EXPECT_EQ(w->minimumSize(), window({MainWindow::minimumWidth, MainWindow::minimumHeight}));

        // The next start over the same settings goes straight to the main window.
        auto again = h.models.make();
        again->presentWelcomeIfUnseen();
        EXPECT_FALSE(again->showingWelcome());
    }
}

// A PC (no SMC driver: a simulated machine) starts with the welcome too, on the tray's host as without
// one, and the welcome itself says the readings are simulated: no box of its own, which could open behind
// the window and hold its clicks.
TEST(FirstRunTest, ASimulatedMachineMeetsTheWelcomeWithItsNoteInside) {
    test::LanguageGuard english("en");
    ReduceMotionOverride still(true);
    for (bool tray : {false, true}) {
        SCOPED_TRACE(tray ? "a tray" : "no tray");
        auto service = std::make_shared<test::FakeFanService>();
        service->simulated = true;
        service->note = "These readings are simulated.";
        test::PanelHarness h({FakeScreenInfo::externalDisplay()}, service);
        h.tray.present = tray;
        NotchPanelController& controller = h.make();
        controller.launch();
        h.steps.pass(NotchPanelController::hideFallbackMs);
        ASSERT_TRUE(h.model->showingWelcome());
        QWidget* w = controller.mainWindow();
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(w->isVisible());
        auto* welcome = w->findChild<WelcomeScreen*>();
        ASSERT_NE(welcome, nullptr);
        EXPECT_EQ(welcome->machineNoteText(), "These readings are simulated.");
        EXPECT_FALSE(controller.panel() != nullptr && controller.panel()->isVisible())
            << "the welcome is what the first start shows";
        for (QWidget* top : QApplication::topLevelWidgets()) {
            EXPECT_FALSE(top->isVisible() && top->isModal()) << top->metaObject()->className();
        }
    }
}

} // namespace
