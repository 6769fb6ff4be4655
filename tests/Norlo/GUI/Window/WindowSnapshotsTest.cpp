// The window area's catalogue rows draw, each in the scheme of its pass; the images are left in
// build/artefacts/.
#include <functional>

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "Norlo/AppCore/Model/SheetModel.h"
#include "Norlo/GUI/Catalogue/AreaSnapshots.h"
#include "Norlo/GUI/Catalogue/Snapshot.h"
#include "support/Artefacts.h"
#include "support/LanguageGuard.h"
#include "support/SchemePicture.h"

using namespace norlo;

namespace {

// Renders a shot at device pixel ratio 2 the way the catalogue frames it.
QImage render(QWidget& view, QSize size) {
    view.resize(size);
    // Has to be set before show(): the view then goes through showing and layout without a window
    // appearing on the screen.
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.show();
    // Twice the pixels at ratio 2 keep the painter in the view's own units: a 100 × 50 view fills
    // a 200 × 100 image.
    QImage image(size * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    // A new QImage holds uninitialised memory, so it is cleared first; whatever the view leaves
    // unpainted then stays transparent.
    image.fill(Qt::transparent);
    QPainter p(&image);
    view.render(&p);
    return image;
}

// The view painted its picture, in the pass's scheme: nearly all over it (a sheet leaves its rounded corners
// and the margin of its shadow, a tenth of the picture), on a ground as dark or as light as the scheme.
void expectDrawnInScheme(const QImage& image, bool dark) {
    const test::SchemePicture drawn = test::schemeOf(image);
    // Both checks are EXPECTs, so a picture that fails them is still saved by the caller and can
    // be looked at.
    EXPECT_GT(drawn.painted, 0.8) << "the view painted little of its picture";
    EXPECT_EQ(drawn.darkGround(), dark) << "ground " << drawn.ground.name().toStdString();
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
        // One pass serves all the rows of a scheme and is destroyed before the other scheme's is
        // made.
        SnapshotPass pass(dark);
        for (const auto& row : SnapshotCatalogue::rows()) {
            if (std::find(wanted.begin(), wanted.end(), row.stem) == wanted.end()) {
                continue;
            }
            SCOPED_TRACE(row.stem + pass.schemeName());
            SnapshotShot shot = makeSnapshot(row, pass);
            ASSERT_NE(shot.view, nullptr);
            // The row's own frame decides the size; without one the view's size hint does, except
            // for window rows, which take the catalogue's window size just below.
            QSize size = row.frame.isEmpty() ? shot.view->sizeHint() : row.frame.toSize();
            if (row.area == SnapshotArea::window && row.frame.isEmpty()) {
                size = QSize(int(SnapshotCatalogue::windowWidth), int(SnapshotCatalogue::windowHeight));
            }
            QImage image = render(*shot.view, size);
            expectDrawnInScheme(image, dark);
            image.save(QString::fromStdString(test::artefactPath(row.fileName(pass.schemeName())).string()));
        }
    }
}

// The fans screen's rows show the state their names promise, on the model the window writer draws.
TEST(WindowSnapshotsTest, FansRowsShowTheirStates) {
    test::LanguageGuard english("en");
    using Mode = SheetModel::Mode;
    struct Case {
        std::string stem;
        std::function<void(const SheetModel&)> check;
    };
    const Case cases[] = {
        {"window-fans-auto-",
         [](const SheetModel& m) {
             EXPECT_EQ(m.mode(), Mode::automatic);
             EXPECT_TRUE(m.linkedFans());
         }},
        {"window-fans-constant-",
         [](const SheetModel& m) {
             EXPECT_EQ(m.mode(), Mode::constant);
             EXPECT_TRUE(m.linkedFans());
             EXPECT_EQ(m.fanModes(), (std::vector<Mode>{Mode::constant, Mode::constant}));
             // Guards the two indexed reads below. A failed ASSERT leaves only this lambda, so the
             // test goes on to render and save the row.
             ASSERT_EQ(m.fanTargets().size(), 2U);
             EXPECT_GT(m.fanTargets()[0], 0);
             EXPECT_EQ(m.fanTargets()[0], m.fanTargets()[1]);
         }},
        {"window-fans-failed-",
         [](const SheetModel& m) {
             EXPECT_EQ(m.mode(), Mode::constant);
             EXPECT_FALSE(m.isFanFailed(0));
             EXPECT_TRUE(m.isFanFailed(1)) << "past the spin-up watch, the stopped fan counts as failed";
             // Fan 0 alone still responds, so one failed fan must not take the other with it.
             EXPECT_EQ(m.respondingFanIndices(), std::vector<int>{0});
         }},
        {"window-fans-waking-",
         [](const SheetModel& m) {
             // Either sign of a start in progress will do, but the lease has to be active in both
             // cases.
             EXPECT_TRUE(m.fansWaking() || m.spinUp().isPending());
             EXPECT_TRUE(m.leaseActive());
         }},
    };
    // Kept in a variable because find_if needs both ends of the same list, and the iterator it
    // returns is used until the row's picture is saved.
    const std::vector<SnapshotRow> rows = SnapshotCatalogue::rows();
    for (bool dark : {true, false}) {
        SnapshotPass pass(dark);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.stem + pass.schemeName());
            auto row = std::find_if(rows.begin(), rows.end(),
                                    [&](const SnapshotRow& r) { return r.stem == c.stem; });
            // A stem missing from the catalogue stops the test here, before the iterator is
            // dereferenced.
            ASSERT_NE(row, rows.end());
            SnapshotShot shot = makeSnapshot(*row, pass);
            ASSERT_NE(shot.view, nullptr);
            ASSERT_NE(shot.windowModel, nullptr);
            EXPECT_EQ(shot.windowModel->windowNav(), SheetModel::WindowScreen::fans);
            // Runs before render() shows the view, so it judges the model as makeSnapshot() handed
            // it over.
            c.check(*shot.windowModel);
            // The size comes from the model here, not from the row's frame or the catalogue's
            // constants as in the test above.
            QImage image = render(*shot.view, Snapshot::windowSize(shot.windowModel.get()));
            expectDrawnInScheme(image, dark);
            image.save(QString::fromStdString(test::artefactPath(row->fileName(pass.schemeName())).string()));
        }
    }
}
