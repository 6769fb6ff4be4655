#include "Norlo/GUI/Xray/LaptopAir.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "Norlo/GUI/Xray/XrayLaneSprites.h"
#include "support/ImageDifference.h"
#include "tests/Norlo/GUI/Xray/XrayBackdrop.h"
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

QImage overBackdrop(const QImage& air, bool light) {
    QImage image = test::xrayBackdrop(air.size(), light);
    QPainter p(&image);
    p.drawImage(0, 0, air);
    return image;
}

// The inputs of a running view's frames: the lanes kept under a key, their pictures and the frames' images.
LaptopAirInputs storedInputs(int fans, bool light) {
    LaptopAirInputs in = inputs(fans, light);
    in.size = QSize(1000, 630); // a pixel a drawing unit: a whole-unit phase lies on the pictures' steps
    in.sprites = std::make_shared<XrayLaneSprites>();
    in.canvases = std::make_shared<XrayCanvasPool>();
    in.groups = LaptopAir::groups(in);
    in.lanesKey = XrayLaneSprites::newLanesKey();
    return in;
}

void setMotion(LaptopAirInputs& in, AirflowFrame motion) {
    in.motion = motion;
    if (!in.groups.empty()) {
        in.groups[0].phase = motion.left;
    }
    if (in.groups.size() > 1) {
        in.groups[1].phase = motion.right;
    }
}

TEST(LaptopAirTest, AFrameFromStoredPicturesIsTheAirDrawnStraight) {
    // On the pictures' steps the lanes put together from their dashes are the lanes stroked straight, but
    // where a lane's leg crosses its own spiral (Qt merges the crossing dashes into one shape, the pictures
    // add their coverage up). The fanless laptop's rising lanes are drawn straight either way.
    for (const int fans : {0, 1, 2}) {
        for (const bool light : {false, true}) {
            SCOPED_TRACE(testing::Message() << fans << " fans, " << (light ? "light" : "dark"));
            LaptopAirInputs in = storedInputs(fans, light);
            // Every dash phase (the group's times a lane's pace, in hundredths, and 1.45 times that for the
            // fine strokes) is whole.
            for (const double phase : {0.0, -2000.0}) {
                setMotion(in, AirflowFrame{phase, phase, phase});
                LaptopAirInputs plain = in;
                plain.sprites = nullptr;
                plain.canvases = nullptr;
                const QImage straight = overBackdrop(LaptopAir::render(plain), light);
                const QImage stored = overBackdrop(LaptopAir::render(in), light);
                EXPECT_LE(test::pixelsApart(straight, stored, 2), straight.width() * straight.height() / 5000)
                    << phase;
                EXPECT_LE(test::largestDifference(straight, stored), 32) << phase;
                EXPECT_GT(test::largestDifference(straight, test::xrayBackdrop(straight.size(), light)),
                          40); // shown
            }
            EXPECT_EQ(in.sprites->bytes() > 0, fans > 0);
        }
    }
}

TEST(LaptopAirTest, BladesFromStoredPicturesAreTheBladesStrokedStraight) {
    // At a pixel a unit a turn of one blade's spacing (20°) is cut into 24 steps; each seat turned to a step
    // of its own, both ways round.
    constexpr double step = 20.0 / 24;
    for (const bool light : {false, true}) {
        SCOPED_TRACE(light ? "light" : "dark");
        LaptopAirInputs in = storedInputs(2, light);
        in.lanes = false;
        in.motion = AirflowFrame{7 * step / -0.45, 13 * step / 0.45, 0};
        LaptopAirInputs plain = in;
        plain.sprites = nullptr;
        plain.canvases = nullptr;
        const QImage straight = overBackdrop(LaptopAir::render(plain), light);
        EXPECT_LE(test::largestDifference(straight, overBackdrop(LaptopAir::render(in), light)), 1);
        EXPECT_GT(in.sprites->blades().bytes(), 0U);
        EXPECT_GT(test::largestDifference(straight, test::xrayBackdrop(straight.size(), light)),
                  40); // blades shown
    }
}

TEST(LaptopAirTest, AFrameInAnImageUsedAgainShowsNothingOfTheFramesBefore) {
    // A frame's image is used again once the view lets go of it, and only where the frames before it could
    // paint is cleared: what the last frames left there must not show in the next.
    for (const bool light : {false, true}) {
        SCOPED_TRACE(light ? "light" : "dark");
        LaptopAirInputs in = storedInputs(2, light);
        QImage shown; // the view holds the frame it shows while the next is drawn
        for (int k = 0; k < 7; ++k) {
            setMotion(in, AirflowFrame{-13.0 * k, -11.0 * k, -5.0 * k});
            shown = LaptopAir::render(in);
        }
        LaptopAirInputs fresh = in;
        fresh.canvases = std::make_shared<XrayCanvasPool>();
        EXPECT_EQ(test::largestDifference(shown, LaptopAir::render(fresh)), 0);
        // The frame's extent holds everything it paints.
        const QRect extent = LaptopAir::extent(in);
        QImage outside = shown.copy();
        {
            QPainter p(&outside);
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.fillRect(extent, Qt::transparent);
        }
        QImage clear(outside.size(), outside.format());
        clear.fill(Qt::transparent);
        EXPECT_EQ(test::largestDifference(outside, clear), 0);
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
