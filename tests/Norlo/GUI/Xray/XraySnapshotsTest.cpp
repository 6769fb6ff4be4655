#include <QImage>
#include <gtest/gtest.h>

#include "Norlo/GUI/Catalogue/AreaSnapshots.h"
#include "Norlo/GUI/Xray/ChassisSelectionModel.h"

namespace norlo {
namespace {

// Every chassis row of the catalogue draws in both schemes; the preview is none again afterwards.
TEST(XraySnapshotsTest, ChassisRowsDrawInBothSchemes) {
    int rows = 0;
    for (bool dark : {true, false}) {
        SnapshotPass pass(dark);
        for (const auto& row : SnapshotCatalogue::rows()) {
            if (row.area != SnapshotArea::xray) {
                continue;
            }
            SnapshotShot shot = makeSnapshot(row, pass);
            ASSERT_TRUE(shot.view) << row.stem;
            EXPECT_TRUE(shot.windowModel) << row.stem;
            shot.view->resize(1200, 820);
            QImage image(1200, 820, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            shot.view->render(&image);
            if (const char* dir = std::getenv("NORLO_XRAY_SHOTS")) {
                image.save(QString::fromUtf8(dir) + "/" +
                           QString::fromStdString(row.fileName(pass.schemeName())));
            }
            ++rows;
        }
        EXPECT_FALSE(ChassisSelectionModel::shared().preview().has_value());
    }
    EXPECT_GT(rows, 0);
}

} // namespace
} // namespace norlo
