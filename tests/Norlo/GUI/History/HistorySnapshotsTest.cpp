#include <string>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include "Norlo/GUI/Catalogue/AreaSnapshots.h"
#include "support/Artefacts.h"
#include "support/LanguageGuard.h"

using namespace norlo;

namespace {

// Sets NORLO_SNAPSHOT for a scope, as the snapshot tool runs with it.
struct SnapshotEnvironment {
    SnapshotEnvironment() { qputenv("NORLO_SNAPSHOT", ""); }
    ~SnapshotEnvironment() { qunsetenv("NORLO_SNAPSHOT"); }
};

// Every history row of the catalogue draws in both schemes; the images are left in build/artefacts.
TEST(HistorySnapshotsTest, EveryHistoryRowDrawsInBothSchemes) {
    test::LanguageGuard english(std::string("en"));
    SnapshotEnvironment snapshot;
    int rows = 0;
    for (bool dark : {true, false}) {
        SnapshotPass pass(dark);
        for (const SnapshotRow& row : SnapshotCatalogue::rows()) {
            if (row.area != SnapshotArea::history) {
                continue;
            }
            ++rows;
            SnapshotShot shot = historySnapshot(row, pass);
            ASSERT_NE(shot.view, nullptr) << row.fileName(pass.schemeName());
            QWidget* view = shot.view.get();
            view->ensurePolished();
            if (view->size().isEmpty()) {
                view->resize(view->sizeHint());
            }
            const QSize size = view->size();
            EXPECT_GT(size.width(), 0);
            EXPECT_GT(size.height(), 0);
            QImage image(size * 2, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(2);
            image.fill(pass.background());
            {
                QPainter painter(&image);
                view->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
            }
            image.save(QString::fromStdString(test::artefactPath(row.fileName(pass.schemeName())).string()));
        }
    }
    EXPECT_GT(rows, 0); // the catalogue has history rows, and each was drawn
}

} // namespace
