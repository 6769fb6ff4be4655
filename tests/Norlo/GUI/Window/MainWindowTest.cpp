#include <QMenuBar>
#include <QTest>

#include <gtest/gtest.h>

#include "Norlo/GUI/History/HistoryScreen.h"
#include "Norlo/GUI/Kit/MemoryRelease.h"
#include "Norlo/GUI/Window/AppWindowView.h"
#include "Norlo/GUI/Window/MainWindow.h"
#include "Norlo/GUI/Window/Sidebar.h"
#include "tests/Norlo/GUI/Window/WindowFixture.h"

using namespace norlo;

TEST(MainWindowTest, SizeScreensAndTheModelStartedOnce) {
    test::WindowFixture f;
    auto window = std::make_unique<MainWindow>(*f.model, *f.harness.settings);
    EXPECT_EQ(window->size(), QSize(MainWindow::contentWidth, MainWindow::contentHeight));
    EXPECT_EQ(window->minimumSize(), QSize(MainWindow::minimumWidth, MainWindow::minimumHeight));
    EXPECT_FALSE(window->testAttribute(Qt::WA_DeleteOnClose));
    Sidebar* sidebar = window->rootView()->sidebar();
    ASSERT_EQ(sidebar->destinations().size(), 6u);
    EXPECT_EQ(sidebar->navRow(SheetModel::WindowScreen::settings)->text(), "Settings");

    EXPECT_FALSE(f.model->isStarted());
    window->show();
    test::WindowFixture::settle();
    ASSERT_TRUE(f.model->isStarted());
    QTimer* frame = SheetModelProbe::frameTimer(*f.model);
    window->close(); // closing only hides
    window->show();
    test::WindowFixture::settle();
    EXPECT_EQ(SheetModelProbe::frameTimer(*f.model), frame); // not restarted

    QTest::mouseClick(sidebar->navRow(SheetModel::WindowScreen::sensors), Qt::LeftButton);
    EXPECT_EQ(f.model->windowNav(), SheetModel::WindowScreen::sensors);
    f.model->setWindowNav(SheetModel::WindowScreen::history);
    EXPECT_NE(window->findChild<HistoryScreen*>(), nullptr);
}

// A menu bar in the window sits above the content: the content keeps its 1200 × 820 and its minimum, also
// when the bar is replaced (a change of language builds it anew).
TEST(MainWindowTest, AMenuBarLeavesTheContentItsSize) {
    test::WindowFixture f;
    MainWindow window(*f.model, *f.harness.settings);
    for (int round = 0; round < 2; ++round) {
        auto* bar = new QMenuBar;
        bar->addMenu("Norlo");
        window.setMenuBarAboveContent(bar);
        window.show();
        test::WindowFixture::settle();
        EXPECT_EQ(window.rootView()->size(), QSize(MainWindow::contentWidth, MainWindow::contentHeight))
            << round;
        window.resize(window.minimumSize());
        test::WindowFixture::settle();
        EXPECT_EQ(window.rootView()->size(), QSize(MainWindow::minimumWidth, MainWindow::minimumHeight))
            << round;
        window.resize(window.width(),
                      window.height() + MainWindow::contentHeight - MainWindow::minimumHeight);
        window.resize(MainWindow::contentWidth, window.height());
    }
}

// A window opened again from the tray is a new window and the old one is deleted: the old one's freed pages
// are handed back, as after a change of screen.
TEST(MainWindowTest, AWindowThatGoesHandsItsMemoryBack) {
    test::WindowFixture f;
    auto window = std::make_unique<MainWindow>(*f.model, *f.harness.settings);
    window->show();
    test::WindowFixture::settle();
    window->close();
    const std::size_t before = MemoryRelease::releasesAsked();
    window.reset();
    EXPECT_GT(MemoryRelease::releasesAsked(), before);
}
