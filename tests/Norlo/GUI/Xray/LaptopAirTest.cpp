#include "Norlo/GUI/Xray/LaptopAir.h"

#include <algorithm>
#include <cstdlib>

#include "support/ImageDifference.h"
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

namespace norlo {
namespace {

LaptopAirInputs inputs(int fans, bool light) {
    LaptopAirInputs in;
    in.size = QSize(500, 315);
    in.dpr = 1;
    in.fanCount = fans;
    in.motion = AirflowFrame{-130, -95, -40};
    in.lanes = true;
    in.blades = fans > 0;
    in.light = light;
    return in;
}

TEST(LaptopAirTest, AFrameDrawnAsAnImageLooksLikeOneDrawnInPlace) {
    // The air composed from its own image over the drawing is the air drawn straight onto it.
    for (const int fans : {0, 1, 2}) {
        for (const bool light : {false, true}) {
            SCOPED_TRACE(testing::Message() << fans << " fans, " << (light ? "light" : "dark"));
            const LaptopAirInputs in = inputs(fans, light);
            QImage direct(in.size, QImage::Format_ARGB32_Premultiplied);
            direct.fill(light ? QColor(230, 235, 239) : QColor(17, 26, 33));
            QImage composed = direct.copy();
            {
                QPainter p(&direct);
                LaptopAir::paint(p, in);
            }
            const QImage air = LaptopAir::render(in);
            ASSERT_EQ(air.size(), in.size);
            {
                QPainter p(&composed);
                p.drawImage(0, 0, air);
            }
            EXPECT_LE(test::largestDifference(direct, composed), 2);
            EXPECT_GT(test::largestDifference(direct, QImage(direct.size(), direct.format())), 0);
        }
    }
}

TEST(LaptopAirTest, FramesMatchOnlyTheCanvasTheyWereDrawnFor) {
    const LaptopAirInputs base = inputs(2, false);
    LaptopAirInputs moved = base;
    moved.motion = AirflowFrame{-10, -20, -30};
    EXPECT_TRUE(base.sameCanvas(moved)); // motion alone: the frame still fits
    auto changed = [&](auto change) {
        LaptopAirInputs other = base;
        change(other);
        return base.sameCanvas(other);
    };
    EXPECT_FALSE(changed([](LaptopAirInputs& i) { i.size = QSize(501, 315); }));
    EXPECT_FALSE(changed([](LaptopAirInputs& i) { i.dpr = 2; }));
    EXPECT_FALSE(changed([](LaptopAirInputs& i) { i.zoom = 2.2; }));
    EXPECT_FALSE(changed([](LaptopAirInputs& i) { i.anchor = QPointF(0.252, 0.4); }));
    EXPECT_FALSE(changed([](LaptopAirInputs& i) { i.fanCount = 1; }));
    EXPECT_FALSE(changed([](LaptopAirInputs& i) { i.lanes = false; }));
    EXPECT_FALSE(changed([](LaptopAirInputs& i) { i.blades = false; }));
    EXPECT_FALSE(changed([](LaptopAirInputs& i) { i.light = true; }));
}

TEST(LaptopAirTest, TheWorkerDrawsOneFrameAtATimeAndSurvivesItsOwnEnd) {
    int ready = 0;
    {
        LaptopAirWorker worker;
        QObject::connect(&worker, &LaptopAirWorker::frameReady, [&] { ++ready; });
        const LaptopAirInputs in = inputs(2, false);
        ASSERT_TRUE(worker.request(in));
        EXPECT_TRUE(worker.isBusy());
        EXPECT_FALSE(worker.request(in)); // dropped while the first is being drawn
        ASSERT_TRUE(QTest::qWaitFor([&] { return ready == 1; }, 20000));
        EXPECT_FALSE(worker.isBusy());
        ASSERT_TRUE(worker.hasFrame());
        EXPECT_EQ(worker.frame().size(), in.size);
        EXPECT_TRUE(worker.frameInputs().sameCanvas(in));
        // A worker that goes while its frame is being drawn: the frame is dropped, nothing crashes.
        ASSERT_TRUE(worker.request(in));
    }
    waitForAirFrames();
    QCoreApplication::processEvents();
    EXPECT_EQ(ready, 1);
}

TEST(LaptopAirTest, ACollectedFrameWaitsForItsOwnerAndAClearedOneIsLetGo) {
    int ready = 0;
    LaptopAirWorker worker;
    worker.setCollected(true);
    QObject::connect(&worker, &LaptopAirWorker::frameReady, [&] { ++ready; });
    const LaptopAirInputs in = inputs(2, false);
    EXPECT_FALSE(worker.collect()); // nothing drawn yet
    ASSERT_TRUE(worker.request(in));
    waitForAirFrames();
    QCoreApplication::processEvents();
    EXPECT_EQ(ready, 0) << "no wake: the frame waits for collect()";
    EXPECT_TRUE(worker.isBusy());
    EXPECT_FALSE(worker.request(in)); // still one at a time
    ASSERT_TRUE(worker.collect());
    EXPECT_EQ(ready, 1);
    EXPECT_FALSE(worker.isBusy());
    ASSERT_TRUE(worker.hasFrame());
    EXPECT_TRUE(worker.frameInputs().sameCanvas(in));

    // A frame drawn for what was cleared since is never shown, and the worker is free again.
    ASSERT_TRUE(worker.request(in));
    worker.forget();
    waitForAirFrames();
    EXPECT_FALSE(worker.collect());
    EXPECT_EQ(ready, 1);
    EXPECT_FALSE(worker.hasFrame());
    EXPECT_FALSE(worker.isBusy());
    EXPECT_TRUE(worker.request(in));
    waitForAirFrames();
}

} // namespace
} // namespace norlo
