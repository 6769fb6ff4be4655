#include <QTest>

#include <gtest/gtest.h>

#include "Norlo/GUI/Control/CurveEditor.h"
#include "Norlo/GUI/Control/EnableControlSheet.h"
#include "Norlo/GUI/Control/FanControlSheet.h"
#include "Norlo/GUI/Kit/Theme.h"
#include "tests/Norlo/GUI/Window/WindowFixture.h"

using namespace norlo;

TEST(FanControlSheetTest, PanePerModeAndTheFooterButtons) {
    test::WindowFixture f;
    for (auto mode : {SheetModel::Mode::automatic, SheetModel::Mode::constant, SheetModel::Mode::sensor}) {
        f.model->setMode(mode);
        FanControlSheet sheet(*f.model, *f.harness.settings, Theme::dark(), false);
        sheet.show();
        test::WindowFixture::settle();
        EXPECT_EQ(sheet.width(), FanControlSheet::sheetWidth);
        ASSERT_NE(sheet.pane(), nullptr);
        EXPECT_GE(sheet.pane()->height(), FanControlSheet::paneMinHeight);
        EXPECT_EQ(sheet.curveEditor() != nullptr, mode == SheetModel::Mode::sensor);
        EXPECT_TRUE(sheet.returnToAutoButton()->isVisible());
        EXPECT_TRUE(sheet.applyButton()->isVisible());
    }
    FanControlSheet sheet(*f.model, *f.harness.settings, Theme::light(), true);
    sheet.show();
    f.model->setMode(SheetModel::Mode::constant);
    test::WindowFixture::settle();
    EXPECT_EQ(sheet.curveEditor(), nullptr); // the pane follows the mode
    f.harness.service->clearRecord();
    QTest::mouseClick(sheet.applyButton(), Qt::LeftButton);
    EXPECT_FALSE(f.harness.service->calls().empty());
    QTest::mouseClick(sheet.returnToAutoButton(), Qt::LeftButton);
    EXPECT_EQ(f.model->mode(), SheetModel::Mode::automatic);
}
