/*
 * Shows the fan control sheet on a fixture's model and checks its panes, footer buttons, shadow
 * and text heights. A sheet picks its pane from the model's mode when it is built and swaps it
 * when the mode changes, so the tests set the mode, let the events settle and only then look. The
 * last constructor argument selects the bare form, which has no room for a shadow around the card.
 */
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include "Norlo/GUI/Control/CurveEditor.h"
#include "Norlo/GUI/Control/FanControlSheet.h"
#include "Norlo/GUI/Kit/EnableControlSheet.h"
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
        EXPECT_EQ(sheet.cardRect().width(), FanControlSheet::sheetWidth);
        EXPECT_EQ(sheet.sizeHint().width(), sheet.width()) << "what the catalogue sizes the picture by";
        ASSERT_NE(sheet.pane(), nullptr);
        EXPECT_GE(sheet.pane()->height(), FanControlSheet::paneMinHeight);
        EXPECT_EQ(sheet.curveEditor() != nullptr, mode == SheetModel::Mode::sensor);
        EXPECT_TRUE(sheet.returnToAutoButton()->isVisible());
        EXPECT_TRUE(sheet.applyButton()->isVisible());
    }
    // The loop left the model in sensor mode, so this sheet starts with a curve editor. Going to
    // constant afterwards therefore tests a real swap on a sheet that is already shown.
    FanControlSheet sheet(*f.model, *f.harness.settings, Theme::light(), true);
    sheet.show();
    f.model->setMode(SheetModel::Mode::constant);
    test::WindowFixture::settle();
    EXPECT_EQ(sheet.curveEditor(), nullptr); // the pane follows the mode
    // Drops the calls recorded so far, so that any call found below comes from the Apply button.
    f.harness.service->clearRecord();
    QTest::mouseClick(sheet.applyButton(), Qt::LeftButton);
    EXPECT_FALSE(f.harness.service->calls().empty());
    QTest::mouseClick(sheet.returnToAutoButton(), Qt::LeftButton);
    EXPECT_EQ(f.model->mode(), SheetModel::Mode::automatic);
}

// The card casts its shadow into the room the sheet keeps around it; a bare sheet is the card's size and
// draws nothing behind its content.
TEST(FanControlSheetTest, ShadowUnderTheCardAndNothingBehindABareSheet) {
    test::WindowFixture f;
    auto render = [](QWidget& w) {
        // Has to be set before `show`: the sheet is then laid out as a visible widget without a
        // window appearing.
        w.setAttribute(Qt::WA_DontShowOnScreen);
        w.show();
        test::WindowFixture::settle();
        QImage image(w.size() * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(Qt::transparent);
        QPainter p(&image);
        // With `DrawChildren` alone the window's own background is left out. On the transparent
        // image, alpha 0 therefore means that the sheet painted nothing at that place.
        w.render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    };
    FanControlSheet carded(*f.model, *f.harness.settings, Theme::light(), false);
    QImage withCard = render(carded);
    const QRectF card = carded.cardRect();
    EXPECT_EQ(carded.width(), FanControlSheet::sheetWidth + 2 * FanControlSheet::shadowRoom);
    EXPECT_EQ(card.topLeft(), QPointF(FanControlSheet::shadowRoom, FanControlSheet::shadowRoom));
    // Takes logical coordinates and doubles them, as the image has two pixels per point: (2, 2)
    // reads pixel (4, 4).
    auto alphaAt = [](const QImage& image, QPointF at) { return qAlpha(image.pixel((at * 2).toPoint())); };
    EXPECT_GT(alphaAt(withCard, QPointF(card.center().x(), card.bottom() + 6)), 0) << "shadow below the card";
    EXPECT_EQ(alphaAt(withCard, QPointF(2, 2)), 0) << "the corner of the room stays clear";
    EXPECT_EQ(alphaAt(withCard, card.center()), 255);

    FanControlSheet bare(*f.model, *f.harness.settings, Theme::light(), true);
    QImage without = render(bare);
    EXPECT_EQ(bare.width(), FanControlSheet::sheetWidth);
    EXPECT_EQ(bare.cardRect(), QRectF(bare.rect()));
    EXPECT_EQ(alphaAt(without, QPointF(4, 4)), 0);
}

// Wrapped texts get the height their lines need at the width they are given (the constant pane's note is
// capped at 470 and wraps onto a third line there).
TEST(FanControlSheetTest, WrappedTextsAreNotCutOff) {
    test::WindowFixture f;
    for (auto mode : {SheetModel::Mode::automatic, SheetModel::Mode::constant, SheetModel::Mode::sensor}) {
        f.model->setMode(mode);
        FanControlSheet sheet(*f.model, *f.harness.settings, Theme::dark(), false);
        // Gives the sheet its own preferred size first, so a cut text is the layout's doing and
        // not that of an arbitrary window size.
        sheet.resize(sheet.sizeHint());
        sheet.show();
        test::WindowFixture::settle();
        for (QLabel* label : sheet.findChildren<QLabel*>()) {
            // Hidden or empty labels are skipped, as their height says nothing about cut text. The
            // others are measured at the width the layout really gave them.
            if (label->wordWrap() && label->isVisible() && !label->text().isEmpty()) {
                EXPECT_GE(label->height(), label->heightForWidth(label->width()))
                    << label->text().toStdString() << " in mode " << toString(mode);
            }
        }
    }
}
