// The host's moving air as an image drawn off the main thread, or on it once its pictures have settled:
// the image composes to the air drawn in place (its lanes drawn straight or from stored pictures), a frame
// paints only within its extent, frames fit only the canvas they were drawn for, a shown host takes its
// frames from the pool, and where each frame is drawn follows how the frames before it went.
#include "Norlo/GUI/Xray/ChassisXrayView.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <utility>

#include <QApplication>
#include <QPainter>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <gtest/gtest.h>

#include "Norlo/GUI/Kit/Blur.h"
#include "Norlo/GUI/Kit/Motion.h"
#include "Norlo/GUI/Xray/ChinXray.h"
#include "Norlo/GUI/Xray/NeutralXray.h"
#include "support/ImageDifference.h"
#include "tests/Norlo/GUI/Xray/XrayFixture.h"

namespace norlo {
namespace {

QImage clear(QSize size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

ChassisAirInputs inputs(const ChassisRenderer& renderer, int fans, bool light) {
    ChassisAirInputs in;
    in.size = QSize(500, 260);
    in.layout = renderer.layout(fans);
    in.motion = AirflowFrame{-130, -95, -40};
    in.lanes = true;
    in.blades = fans > 0;
    in.ink = &XrayInk::of(light);
    in.groups = ChassisXrayRules::laneGroups(renderer, in.layout, in.motion, *in.ink);
    in.fades = renderer.fades(in.layout);
    return in;
}

TEST(ChassisXrayAirTest, AFrameDrawnAsAnImageLooksLikeOneDrawnInPlace) {
    // Includes a renderer with its own fades (the chin's spot) and a zoomed, off-centre frame.
    const std::vector<std::pair<const ChassisRenderer*, int>> cases{{&NeutralXray::shared(), 0},
                                                                    {&NeutralXray::shared(), 2},
                                                                    {&NeutralXray::shared(), 4},
                                                                    {&ChinXray::shared(), 2}};
    // Also with the lanes from stored pictures: an image's lanes are drawn in its own pixels, not in a layer
    // of their own.
    for (const auto& [renderer, fans] : cases) {
        for (const auto& [light, stored] : {std::pair{false, false}, std::pair{true, false},
                                            std::pair{false, true}, std::pair{true, true}}) {
            SCOPED_TRACE(testing::Message() << fans << " fans, " << (light ? "light" : "dark")
                                            << (stored ? ", stored pictures" : ""));
            ChassisAirInputs in = inputs(*renderer, fans, light);
            if (stored) {
                in.sprites = std::make_shared<XrayLaneSprites>();
            }
            if (fans == 4) {
                in.zoom = 2.2;
                in.anchor = QPointF(0.3, 0.6);
            }
            QImage direct(in.size, QImage::Format_ARGB32_Premultiplied);
            direct.fill(light ? QColor(230, 235, 239) : QColor(17, 26, 33));
            QImage composed = direct.copy();
            {
                QPainter p(&direct);
                ChassisAir::paint(p, in);
            }
            const QImage air = ChassisAir::render(in);
            ASSERT_EQ(air.size(), in.size);
            {
                QPainter p(&composed);
                p.drawImage(0, 0, air);
            }
            EXPECT_LE(test::largestDifference(direct, composed), 2);
            EXPECT_GT(test::largestDifference(direct, clear(direct.size())), 0);
        }
    }
}

TEST(ChassisXrayAirTest, NothingToDrawLeavesTheImageClear) {
    ChassisAirInputs in = inputs(NeutralXray::shared(), 2, false);
    in.lanes = false;
    in.blades = false;
    const QImage none = ChassisAir::render(in);
    EXPECT_EQ(test::largestDifference(none, clear(none.size())), 0);
    in.size = QSize(0, 0); // a view not laid out yet still gets an image to hold
    EXPECT_EQ(ChassisAir::render(in).size(), QSize(1, 1));
}

TEST(ChassisXrayAirTest, FramesMatchOnlyTheCanvasTheyWereDrawnFor) {
    const ChassisAirInputs base = inputs(NeutralXray::shared(), 2, false);
    ChassisAirInputs moved = base;
    moved.motion = AirflowFrame{-10, -20, -30};
    moved.groups = ChassisXrayRules::laneGroups(NeutralXray::shared(), base.layout, moved.motion, *base.ink);
    EXPECT_TRUE(base.sameCanvas(moved)); // motion alone: the frame still fits
    auto changed = [&](auto change) {
        ChassisAirInputs other = base;
        change(other);
        return base.sameCanvas(other);
    };
    EXPECT_FALSE(changed([](ChassisAirInputs& i) { i.size = QSize(501, 260); }));
    EXPECT_FALSE(changed([](ChassisAirInputs& i) { i.dpr = 2; }));
    EXPECT_FALSE(changed([](ChassisAirInputs& i) { i.zoom = 2.2; }));
    EXPECT_FALSE(changed([](ChassisAirInputs& i) { i.anchor = QPointF(0.252, 0.4); }));
    EXPECT_FALSE(changed([](ChassisAirInputs& i) { i.layout = NeutralXray::shared().layout(3); }));
    EXPECT_FALSE(changed([](ChassisAirInputs& i) { i.lanes = false; }));
    EXPECT_FALSE(changed([](ChassisAirInputs& i) { i.blades = false; }));
    EXPECT_FALSE(changed([](ChassisAirInputs& i) { i.ink = &XrayInk::of(true); }));
    EXPECT_FALSE(changed([](ChassisAirInputs& i) { i.fades.clear(); }));
}

// A host repaints only where its frames paint: nothing of a frame may lie outside that extent, in either
// printing, zoomed in off-centre, or with blades alone.
TEST(ChassisXrayAirTest, AFramePaintsOnlyWithinItsExtent) {
    struct Case {
        const ChassisRenderer* renderer;
        int fans;
        bool light;
        double zoom;
        bool lanes;
    };
    const std::vector<Case> cases{{&NeutralXray::shared(), 2, false, 1, true},
                                  {&NeutralXray::shared(), 2, true, 1, true},
                                  {&ChinXray::shared(), 2, false, 1, true},
                                  {&NeutralXray::shared(), 4, false, 2.2, true},
                                  {&NeutralXray::shared(), 2, false, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.fans << " fans, zoom " << c.zoom << (c.light ? ", light" : ", dark")
                     << (c.lanes ? "" : ", blades alone"));
        ChassisAirInputs in = inputs(*c.renderer, c.fans, c.light);
        in.zoom = c.zoom;
        in.anchor = QPointF(0.3, 0.6);
        in.lanes = c.lanes;
        const QRect extent = ChassisAir::extent(in);
        const QImage air = ChassisAir::render(in);
        int outside = 0;
        int inside = 0;
        for (int y = 0; y < air.height(); ++y) {
            for (int x = 0; x < air.width(); ++x) {
                if (qAlpha(air.pixel(x, y)) != 0) {
                    ++(extent.contains(x, y) ? inside : outside);
                }
            }
        }
        EXPECT_EQ(outside, 0);
        EXPECT_GT(inside, 0);
        EXPECT_TRUE(QRect(QPoint(0, 0), in.size).contains(extent));
    }
    ChassisAirInputs none = inputs(NeutralXray::shared(), 2, false);
    none.lanes = false;
    none.blades = false;
    EXPECT_TRUE(ChassisAir::extent(none).isEmpty());
}

// The frames' images are used again, clear, once the view lets go of them, and never while it holds one.
TEST(ChassisXrayAirTest, AFrameImageIsUsedAgainOnlyOnceLetGo) {
    XrayCanvasPool pool;
    QImage& drawn = pool.take(QSize(40, 20), 1);
    drawn.fill(Qt::red);
    QImage first = drawn; // as the view holds a frame: a copy sharing the pixels
    const uchar* firstPixels = first.constBits();
    {
        QImage& second = pool.take(QSize(40, 20), 1);
        EXPECT_NE(second.constBits(), firstPixels);
        second.fill(Qt::blue);
    }
    EXPECT_EQ(first.pixel(0, 0), QColor(Qt::red).rgba()); // the frame held is left alone
    first = QImage();                                     // the view lets go
    QImage& again = pool.take(QSize(40, 20), 1);
    EXPECT_EQ(qAlpha(again.pixel(0, 0)), 0); // clear
    EXPECT_EQ(again.size(), QSize(40, 20));
    QImage& dense = pool.take(QSize(40, 20), 2); // another pixel ratio: its own size
    EXPECT_EQ(dense.size(), QSize(80, 40));
    EXPECT_EQ(dense.devicePixelRatio(), 2);
}

// A neutral host with two fans and the air moving, shown, so that it draws its frames on the pool.
SheetModel& withSimpleAir(test::XrayFixture& fx) {
    fx.model->setAirflowMode(SheetModel::AirflowMode::simple);
    return *fx.model;
}

struct ShownAirHost {
    const ReduceMotionOverride motion{false};
    test::XrayFixture fx{2};
    ChassisXrayView view{withSimpleAir(fx), fx.settings(), NeutralXray::shared(), false};
    ShownAirHost() {
        view.resize(600, 320);
        view.show();
    }
};

TEST(ChassisXrayAirTest, AShownHostTakesItsAirFramesFromThePool) {
    ShownAirHost host;
    ChassisXrayView& view = host.view;
    ASSERT_TRUE(view.isAirRunning());
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.airWorker().hasFrame(); }, 20000));
    const ChassisAirInputs& drawn = view.airWorker().frameInputs();
    EXPECT_EQ(drawn.size, view.size());
    EXPECT_EQ(drawn.layout, view.layout());
    EXPECT_TRUE(drawn.lanes);
    EXPECT_TRUE(drawn.blades);
    EXPECT_TRUE(drawn.sprites != nullptr); // the lanes put together from stored pictures
    EXPECT_TRUE(view.keepsLanePictures());
    EXPECT_EQ(view.airWorker().frame().size(), view.size() * view.devicePixelRatioF());
    // Each frame's lanes are the renderer's for the view's layout and scheme, at the frame's motion (the
    // view keeps the paths and sets the phases).
    auto lanesFit = [&] {
        const ChassisAirInputs& in = view.airWorker().frameInputs();
        const auto want = ChassisXrayRules::laneGroups(NeutralXray::shared(), in.layout, in.motion, *in.ink);
        bool same = want.size() == in.groups.size() && !want.empty();
        for (std::size_t i = 0; same && i < want.size(); ++i) {
            same = want[i].lanes == in.groups[i].lanes && want[i].phase == in.groups[i].phase &&
                   want[i].shading == in.groups[i].shading;
        }
        // The lanes' area the view keeps with its lanes is theirs, not an older layout's or scheme's.
        return same && in.laneArea == ChassisAir::laneArea(want);
    };
    EXPECT_TRUE(lanesFit());
    view.setLightScheme(true);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return view.airWorker().frameInputs().ink == &XrayInk::of(true); }, 20000));
    EXPECT_TRUE(lanesFit());
    // After a resize the next frames are drawn for the new size.
    view.resize(640, 330);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return view.airWorker().frameInputs().size == QSize(640, 330); }, 20000));
    view.hide();
    EXPECT_FALSE(view.isAirRunning());
    EXPECT_FALSE(view.keepsLanePictures());
    EXPECT_EQ(view.airWorker().frameInputs().sprites, nullptr); // nor does the last frame hold on to them
}

// X-ray Off lets go of the air's stored pictures and frames, also those of a frame under way as the air
// stopped: neither the frame's inputs nor its finished image stay with the worker.
TEST(ChassisXrayAirTest, AirSwitchedOffLetsGoOfItsPicturesAndFrames) {
    ShownAirHost host;
    ChassisXrayView& view = host.view;
    test::XrayFixture& fx = host.fx;
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.airWorker().hasFrame(); }, 20000));
    const std::weak_ptr<XrayLaneSprites> sprites = view.airWorker().frameInputs().sprites;
    ASSERT_FALSE(sprites.expired());
    // A frame under way as the air stops (the view asks for the next one as it takes each).
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.airWorker().isBusy(); }, 20000));
    fx.model->setAirflowMode(SheetModel::AirflowMode::off);
    QApplication::processEvents();
    ASSERT_FALSE(view.isAirRunning());
    waitForAirFrames();
    EXPECT_TRUE(sprites.expired());
    EXPECT_FALSE(view.airWorker().hasFrame());
}

// A worker cleared while a frame is being drawn keeps nothing of that frame once it is done, and starts
// the next one.
TEST(ChassisXrayAirTest, AClearedWorkerKeepsNoFrameDrawnMeanwhile) {
    for (const bool collected : {true, false}) {
        XrayFrameWorker worker;
        worker.setCollected(collected);
        QImage source(64, 64, QImage::Format_ARGB32_Premultiplied);
        source.fill(Qt::red);
        std::atomic<bool> go = false;
        ASSERT_TRUE(worker.start([&] {
            while (!go) {
                std::this_thread::yield();
            }
            return source; // shares the pixels
        }));
        worker.clear();
        go = true;
        waitForAirFrames();
        QApplication::processEvents();
        EXPECT_TRUE(source.isDetached()) << collected; // no copy waits in the worker to be collected
        EXPECT_FALSE(worker.collect()) << collected;
        EXPECT_FALSE(worker.hasFrame()) << collected;
        EXPECT_TRUE(worker.start([&] { return source; })) << collected;
        waitForAirFrames();
        QApplication::processEvents();
        worker.collect();
        EXPECT_TRUE(worker.hasFrame()) << collected;
    }
}

// Frames are drawn on a pool thread (where Qt draws a large fill itself rather than splitting it over the
// pool) one after another, those of two workers too; the pool gets its thread back once no frame comes, and
// the next frame is drawn all the same.
TEST(ChassisXrayAirTest, FramesAreDrawnOnAPoolThreadThatIsGivenBack) {
    XrayFrameWorker first;
    XrayFrameWorker second;
    first.setCollected(true);
    second.setCollected(true);
    std::atomic<int> offPool = 0;
    auto frame = [&offPool](QColor colour) {
        return [&offPool, colour] {
            if (!QThreadPool::globalInstance()->contains(QThread::currentThread())) {
                ++offPool;
            }
            QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
            image.fill(colour);
            return image;
        };
    };
    ASSERT_TRUE(first.start(frame(Qt::red)));
    ASSERT_TRUE(second.start(frame(Qt::blue)));
    waitForAirFrames();
    ASSERT_TRUE(first.collect());
    ASSERT_TRUE(second.collect());
    EXPECT_EQ(first.frame().pixel(3, 3), QColor(Qt::red).rgb());
    EXPECT_EQ(second.frame().pixel(3, 3), QColor(Qt::blue).rgb());

    EXPECT_TRUE(QThreadPool::globalInstance()->waitForDone(20000)); // no job keeps a thread for good
    ASSERT_TRUE(first.start(frame(Qt::green)));
    waitForAirFrames();
    ASSERT_TRUE(first.collect());
    EXPECT_EQ(first.frame().pixel(3, 3), QColor(Qt::green).rgb());
    EXPECT_EQ(offPool, 0);
}

// A frame drawn here is drawn before start() returns, on the calling thread, and handed over as a pooled
// one is: taken at collect(), or delivered at the event loop's next pass; one cleared meanwhile is let go.
// A frame that sleeps as it is drawn here counts as one that waited; one that does not, does not.
TEST(ChassisXrayAirTest, AFrameDrawnHereIsHandedOverAsAPooledOneIs) {
    for (const bool collected : {true, false}) {
        XrayFrameWorker worker;
        worker.setCollected(collected);
        int delivered = 0;
        QObject::connect(&worker, &XrayFrameWorker::frameReady, [&] { ++delivered; });
        bool drawn = false;
        auto frame = [&](QColor colour) {
            return [&drawn, colour] {
                drawn = QThread::currentThread() == QCoreApplication::instance()->thread();
                QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
                image.fill(colour);
                return image;
            };
        };
        ASSERT_TRUE(worker.start(frame(Qt::red), FramePlace::here)) << collected;
        EXPECT_TRUE(drawn) << collected;
        EXPECT_TRUE(worker.isBusy()) << collected; // one frame at a time, until it is handed over
        EXPECT_FALSE(worker.start(frame(Qt::blue), FramePlace::here)) << collected;
        EXPECT_EQ(delivered, 0) << collected; // not from within start()
        QApplication::processEvents();
        if (collected) {
            EXPECT_EQ(delivered, 0);
            EXPECT_TRUE(worker.collect());
        }
        EXPECT_EQ(delivered, 1) << collected;
        EXPECT_FALSE(worker.isBusy()) << collected;
        EXPECT_EQ(worker.frame().pixel(3, 3), QColor(Qt::red).rgb()) << collected;
        EXPECT_EQ(worker.waitsHere(), 0) << collected;

        ASSERT_TRUE(worker.start(frame(Qt::green), FramePlace::here)) << collected;
        worker.clear();
        QApplication::processEvents();
        EXPECT_FALSE(worker.collect()) << collected;
        EXPECT_FALSE(worker.hasFrame()) << collected;
        EXPECT_FALSE(worker.isBusy()) << collected;

        ASSERT_TRUE(worker.start(
            [] {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
                return QImage(4, 4, QImage::Format_ARGB32_Premultiplied);
            },
            FramePlace::here))
            << collected;
        EXPECT_EQ(worker.waitsHere(), 1) << collected;
    }
}

// Where each frame goes, frame by frame: on the pool until the frames on one canvas made no picture for a
// while, here from then on; back to the pool for a while after one that made a picture; after a frame drawn
// here waited, here again only after twice as many settled frames (up to a limit); and on a new canvas
// after as many settled frames as at first.
TEST(ChassisXrayAirTest, FramesGoWhereTheFramesBeforeThemSay) {
    XrayFramePlacing placing;
    int made = 0;
    int waits = 0;
    // How many frames on the same canvas, from the next one on, go to the pool before one is drawn here.
    auto poolFramesBeforeHere = [&] {
        for (int n = 0; n < 10 * XrayFramePlacing::mostSettledFrames; ++n) {
            if (placing.next(true, made, waits) == FramePlace::here) {
                return n;
            }
        }
        return -1;
    };
    constexpr int settled = XrayFramePlacing::settledFrames;
    EXPECT_EQ(placing.next(false, made, waits), FramePlace::pool); // the first frame: a new canvas
    EXPECT_EQ(poolFramesBeforeHere(), settled - 1);
    EXPECT_EQ(placing.next(true, made, waits), FramePlace::here);

    ++made; // the frame before made a picture (a new place of a dash's)
    EXPECT_EQ(placing.next(true, made, waits), FramePlace::pool);
    EXPECT_EQ(poolFramesBeforeHere(), settled - 1);

    ++waits; // a frame drawn here waited
    EXPECT_EQ(placing.next(true, made, waits), FramePlace::pool);
    EXPECT_EQ(poolFramesBeforeHere(), 2 * settled - 1);
    ++waits;
    EXPECT_EQ(placing.next(true, made, waits), FramePlace::pool);
    EXPECT_EQ(poolFramesBeforeHere(), 4 * settled - 1);
    for (int i = 0; i < 12; ++i) {
        ++waits;
        EXPECT_EQ(placing.next(true, made, waits), FramePlace::pool);
    }
    EXPECT_EQ(poolFramesBeforeHere(), XrayFramePlacing::mostSettledFrames - 1);

    // A new canvas (a new size, say) starts over, whatever its first frame's counts.
    ++made;
    ++waits;
    EXPECT_EQ(placing.next(false, made, waits), FramePlace::pool);
    EXPECT_EQ(poolFramesBeforeHere(), settled - 1);
}

// A shown host's frames go to the pool while its pictures are made, and are drawn here once they have
// settled; a new size sends them to the pool again. The glow's blur scratch the frames drawn here keep on
// this thread goes when the air stops.
TEST(ChassisXrayAirTest, AShownHostDrawsItsSettledFramesItself) {
    ShownAirHost host;
    ChassisXrayView& view = host.view;
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.airPlaces().here > 0; }, 60000));
    EXPECT_GT(view.airPlaces().pool, XrayFramePlacing::settledFrames);
    EXPECT_GT(Blur::scratchBytesOfThisThread(), Blur::keptScratchBytes);
    view.resize(640, 330);
    const ChassisXrayView::AirPlaces before = view.airPlaces();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return view.airPlaces().pool - before.pool >= XrayFramePlacing::settledFrames; }, 20000));
    EXPECT_EQ(view.airPlaces().here, before.here);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.airPlaces().here > before.here; }, 60000));
    EXPECT_EQ(view.airWorker().frameInputs().size, QSize(640, 330));
    host.fx.model->setAirflowMode(SheetModel::AirflowMode::off);
    QApplication::processEvents();
    ASSERT_FALSE(view.isAirRunning());
    EXPECT_EQ(Blur::scratchBytesOfThisThread(), 0U);
}

} // namespace
} // namespace norlo
