#include <string>
#include <utility>
#include <vector>

#include <QImage>
#include <gtest/gtest.h>

#include "Norlo/GUI/Catalogue/AreaSnapshots.h"
#include "Norlo/GUI/Xray/ChassisSelectionModel.h"
#include "support/SchemePicture.h"

namespace norlo {
namespace {

// Every chassis row of the catalogue draws in both schemes, each its own chassis (the rows' previews take
// effect); the preview is none again afterwards.
TEST(XraySnapshotsTest, ChassisRowsDrawInBothSchemes) {
    int rows = 0;
    for (bool dark : {true, false}) {
        SnapshotPass pass(dark);
        std::vector<std::pair<std::string, QImage>> pictures;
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
            // The window painted the whole picture, on a ground as dark or as light as the pass's scheme.
            const test::SchemePicture drawn = test::schemeOf(image);
            EXPECT_GT(drawn.painted, 0.99) << row.stem;
            EXPECT_EQ(drawn.darkGround(), dark)
                << row.stem << ": ground " << drawn.ground.name().toStdString();
            if (const char* dir = std::getenv("NORLO_XRAY_SHOTS")) {
                image.save(QString::fromUtf8(dir) + "/" +
                           QString::fromStdString(row.fileName(pass.schemeName())));
            }
            for (const auto& [stem, other] : pictures) {
                EXPECT_NE(image, other) << row.stem << " draws what " << stem << " draws";
            }
            pictures.emplace_back(row.stem, image);
            ++rows;
        }
        EXPECT_FALSE(ChassisSelectionModel::shared().preview().has_value());
    }
    EXPECT_GT(rows, 0);
}

} // namespace
} // namespace norlo
