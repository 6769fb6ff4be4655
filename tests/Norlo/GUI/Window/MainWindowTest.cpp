#include <QListWidget>

#include <gtest/gtest.h>

#include "Norlo/GUI/History/HistoryScreen.h"
#include "Norlo/GUI/Window/MainWindow.h"
#include "support/LanguageGuard.h"
#include "tests/Norlo/AppCore/Model/ModelHarness.h"

using namespace norlo;

TEST(MainWindowTest, SizeScreensAndLiveReadings) {
    test::LanguageGuard english("en");
    test::ModelHarness harness;
    auto model = harness.make();
    std::unique_ptr<MainWindow> window(makeMainWindow(*model));
    EXPECT_EQ(window->size(), QSize(MainWindow::contentWidth, MainWindow::contentHeight));
    EXPECT_EQ(window->minimumSize(), QSize(MainWindow::minimumWidth, MainWindow::minimumHeight));
    EXPECT_FALSE(window->testAttribute(Qt::WA_DeleteOnClose));

    auto* sidebar = window->findChild<QListWidget*>();
    ASSERT_NE(sidebar, nullptr);
    ASSERT_EQ(sidebar->count(), 6);
    EXPECT_EQ(sidebar->item(5)->text(), "Settings");

    window->show();

    // Choosing a screen in the sidebar is the model's navigation.
    sidebar->setCurrentRow(3);
    EXPECT_EQ(model->windowNav(), SheetModel::WindowScreen::sensors);
    model->setWindowNav(SheetModel::WindowScreen::history);
    EXPECT_EQ(sidebar->currentRow(), 4);
    EXPECT_NE(window->findChild<HistoryScreen*>(), nullptr);
}
