/*
 * Draws the catalogue's panel rows once in the dark and once in the light scheme and checks that
 * each yields a view with a real size. With NORLO_PANEL_SNAPSHOTS set, its value is the folder the
 * pictures are also saved to.
 */
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "Norlo/GUI/Catalogue/AreaSnapshots.h"
#include "Norlo/GUI/Kit/Motion.h"
#include "support/LanguageGuard.h"

using namespace norlo;

TEST(PanelSnapshotsTest, PanelRowsRenderInBothSchemes) {
    test::LanguageGuard english("en");
    ReduceMotionOverride still(true);
    const QString out = qEnvironmentVariable("NORLO_PANEL_SNAPSHOTS");
    for (bool dark : {true, false}) {
        SnapshotPass pass(dark);
        int rows = 0;
        for (const SnapshotRow& row : SnapshotCatalogue::rows()) {
            if (row.area != SnapshotArea::panel) {
                continue;
            }
            ++rows;
            SnapshotShot shot = panelSnapshot(row, pass);
            ASSERT_NE(shot.view, nullptr) << row.stem;
            EXPECT_FALSE(shot.view->size().isEmpty()) << row.stem;
            if (!out.isEmpty()) {
                // Two pixels per point: a view of 100 by 40 gives an image of 200 by 80.
                QImage image(shot.view->size() * 2, QImage::Format_ARGB32_Premultiplied);
                image.setDevicePixelRatio(2);
                // DrawChildren leaves out the view's own background, so the backdrop must come
                // from this fill.
                image.fill(row.wrap == SnapshotWrap::card ? pass.background() : SnapshotPass::skyBackdrop());
                shot.view->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
                image.save(out + "/" + QString::fromStdString(row.fileName(pass.schemeName())));
            }
        }
        EXPECT_GT(rows, 0) << dark; // the catalogue has panel rows, and each was drawn
    }
}
