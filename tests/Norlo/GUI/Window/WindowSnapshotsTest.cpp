// The window area's catalogue rows render, in both schemes; the images are left in build/artefacts/.
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "Norlo/GUI/Identity/SnapshotFactories.h"
#include "support/Artefacts.h"
#include "support/LanguageGuard.h"

using namespace norlo;

namespace {

// Renders a shot at device pixel ratio 2 the way the catalogue frames it.
QImage render(QWidget& view, QSize size) {
    view.resize(size);
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.show();
    QImage image(size * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    QPainter p(&image);
    view.render(&p);
    return image;
}

} // namespace

TEST(WindowSnapshotsTest, WindowAndHelperRowsRenderInBothSchemes) {
    test::LanguageGuard english("en");
    const std::vector<std::string> wanted = {"window-sensors-",
                                             "window-sensors-many-",
                                             "window-overview-",
                                             "window-fans-",
                                             "window-history-",
                                             "window-fans-needs-helper-",
                                             "window-fans-refused-",
                                             "enable-control-notInstalled-",
                                             "enable-control-current-",
                                             "s2-auto-",
                                             "s2-constant-",
                                             "s2-sensor-"};
    for (bool dark : {true, false}) {
        SnapshotPass pass(dark);
        for (const auto& row : SnapshotCatalogue::rows()) {
            if (std::find(wanted.begin(), wanted.end(), row.stem) == wanted.end()) {
                continue;
            }
            SCOPED_TRACE(row.stem + pass.schemeName());
            SnapshotShot shot = makeSnapshot(row, pass);
            ASSERT_NE(shot.view, nullptr);
            QSize size = row.frame.isEmpty() ? shot.view->sizeHint() : row.frame.toSize();
            if (row.area == SnapshotArea::window && row.frame.isEmpty()) {
                size = QSize(int(SnapshotCatalogue::windowWidth), int(SnapshotCatalogue::windowHeight));
            }
            QImage image = render(*shot.view, size);
            EXPECT_FALSE(image.isNull());
            image.save(QString::fromStdString(test::artefactPath(row.fileName(pass.schemeName())).string()));
        }
    }
}
