/*
 * Counts how often PaintCache runs a drawing callback and compares the pixels it leaves with the
 * same drawing made directly. The tests share one picture and one background, so two images differ
 * only through the route the picture took. They go through reuse under an equal key, redrawing
 * when key, size or pixel scale changes, drawing straight through under awkward transforms, and
 * use from a pooled thread. A last test checks the key bytes themselves, since a reused key means
 * a reused picture.
 */
#include <QImage>
#include <QPainter>
#include <QThreadPool>
#include <gtest/gtest.h>

#include "Norlo/GUI/Kit/PaintCache.h"
#include "Norlo/GUI/Kit/Shapes.h"

using namespace norlo;

namespace {

// In logical units. Painted at (20, 10) it ends at (80, 50), inside the 100 by 80 canvas, so
// nothing is cut off there.
const QSize pictureSize(60, 40);

// A picture with antialiased edges and a line of text, in one colour.
void drawPicture(QPainter& p, const QColor& ink) {
    p.setRenderHint(QPainter::Antialiasing);
    // Starting at 0.5 and 59 by 39 large, the shape ends at 59.5 by 39.5, so its soft edge stays
    // within the 60 by 40 picture.
    p.fillPath(continuousRoundedRect(QRectF(0.5, 0.5, 59, 39), 9), ink.darker(300));
    p.setPen(QPen(ink, 1.5));
    p.drawLine(QPointF(4, 30), QPointF(56, 12));
    p.setPen(ink);
    p.drawText(QRectF(0, 0, 60, 20), Qt::AlignCenter, "42.5");
}

QImage canvas(double dpr) {
    // The pixel count grows with the scale while the logical size stays: at 2.0 this is 200 by 160
    // pixels, still addressed as 100 by 80.
    QImage image(QSize(100, 80) * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    // The opaque ground keeps every pixel's alpha at 255 under normal painting, which is why the
    // comparison below can leave alpha out.
    image.fill(QColor(30, 40, 50));
    return image;
}

// Walks the size of `a`, so `b` must be at least as large; callers pass canvases of the same
// scale.
int largestChannelDifference(const QImage& a, const QImage& b) {
    int worst = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            QColor p = a.pixelColor(x, y);
            QColor q = b.pixelColor(x, y);
            worst = std::max({worst, std::abs(p.red() - q.red()), std::abs(p.green() - q.green()),
                              std::abs(p.blue() - q.blue())});
        }
    }
    return worst;
}

TEST(PaintCacheTest, CopiedPictureLooksLikeTheDrawingAndIsDrawnOnlyWhenItsKeyChanges) {
    for (double dpr : {1.0, 2.0}) {
        SCOPED_TRACE(dpr);
        QImage direct = canvas(dpr);
        {
            QPainter p(&direct);
            p.translate(20, 10);
            drawPicture(p, Qt::yellow);
        }
        PaintCache cache;
        int draws = 0;
        auto paint = [&](QImage& target, const QByteArray& key, const QColor& ink) {
            // The painter ends with the lambda, so the target is finished before it is compared or
            // replaced.
            QPainter p(&target);
            cache.paint(p, QPointF(20, 10), pictureSize, key, [&](QPainter& q) {
                ++draws;
                drawPicture(q, ink);
            });
        };
        QImage copied = canvas(dpr);
        paint(copied, "yellow", Qt::yellow);
        // A fresh canvas wipes the first result, so what is compared below came from the second,
        // reused paint.
        copied = canvas(dpr);
        paint(copied, "yellow", Qt::yellow);
        EXPECT_EQ(draws, 1);
        EXPECT_EQ(cache.redraws(), 1);
        // Composed in its own picture first, the edges may round one level differently; no more.
        EXPECT_LE(largestChannelDifference(direct, copied), 2);

        // A new key draws again, and the new picture is what shows.
        QImage changed = canvas(dpr);
        paint(changed, "red", Qt::red);
        EXPECT_EQ(draws, 2);
        // The dark fills alone differ by only about 85 in green (yellow's 255 divided by 3,
        // against 0), so passing 100 takes the bright line or text too.
        EXPECT_GT(largestChannelDifference(copied, changed), 100);
    }
}

TEST(PaintCacheTest, NewSizeOrPixelScaleDrawsAgain) {
    PaintCache cache;
    int draws = 0;
    auto paint = [&](double dpr, QSize size) {
        QImage target = canvas(dpr);
        QPainter p(&target);
        cache.paint(p, QPointF(0, 0), size, "same", [&](QPainter& q) {
            ++draws;
            drawPicture(q, Qt::white);
        });
    };
    // With one key throughout, the count goes 1, 1, 2 (scale 2), 3 (61 wide), 3.
    paint(1, pictureSize);
    paint(1, pictureSize);
    paint(2, pictureSize);
    paint(2, pictureSize + QSize(1, 0));
    paint(2, pictureSize + QSize(1, 0));
    EXPECT_EQ(draws, 3);
    // Nothing to draw for an empty size.
    paint(2, QSize(0, 40));
    EXPECT_EQ(draws, 3);
}

TEST(PaintCacheTest, PaintersThatWouldResampleTheCopyDrawStraightThrough) {
    struct Case {
        const char* what;
        QTransform transform;
        QPointF at;
    };
    const Case cases[] = {
        {"scaled unevenly", QTransform::fromScale(1.5, 1.25), QPointF(0, 0)},
        {"rotated", QTransform().rotate(10), QPointF(0, 0)},
        {"between pixels", QTransform(), QPointF(0.5, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PaintCache cache;
        int draws = 0;
        QImage direct = canvas(1);
        {
            QPainter p(&direct);
            p.setTransform(c.transform);
            // Moved after the transform is set, so the offset is counted in transformed units,
            // like the position given to the cache below.
            p.translate(c.at);
            drawPicture(p, Qt::white);
        }
        QImage through;
        // Two rounds with one key: had the first kept a picture, the second would leave the count
        // at 1.
        for (int i = 0; i < 2; ++i) {
            through = canvas(1);
            QPainter p(&through);
            p.setTransform(c.transform);
            cache.paint(p, c.at, pictureSize, "same", [&](QPainter& q) {
                ++draws;
                drawPicture(q, Qt::white);
            });
        }
        EXPECT_EQ(draws, 2);
        EXPECT_FALSE(cache.holdsPicture());
        // Exact equality is asked for, unlike the tolerance of 2 for a copied picture, because the
        // callback paints on the target itself.
        EXPECT_EQ(largestChannelDifference(direct, through), 0);
    }
}

TEST(PaintCacheTest, DrawsFromAPooledThreadWithoutWaitingForThePool) {
    // Drawn from a thread of the pool itself, a picture must not wait for another pooled thread: with one
    // thread in the pool that wait would never end.
    QThreadPool* pool = QThreadPool::globalInstance();
    // The pool is shared by the whole process, so its size is put back at the end.
    const int threads = pool->maxThreadCount();
    pool->setMaxThreadCount(1);
    PaintCache cache;
    QImage target = canvas(2);
    int draws = 0;
    pool->start([&] {
        QPainter p(&target);
        cache.paint(p, QPointF(20, 10), pictureSize, "pooled", [&](QPainter& q) {
            ++draws;
            drawPicture(q, Qt::white);
        });
    });
    // The pooled thread writes `draws` and the cache, so they are read only after this wait. The
    // ten-second limit turns an endless wait into a failed check.
    EXPECT_TRUE(pool->waitForDone(10000));
    pool->setMaxThreadCount(threads);
    EXPECT_EQ(draws, 1);
    EXPECT_TRUE(cache.holdsPicture());
}

TEST(PaintKeyTest, EqualValuesGiveEqualKeys) {
    auto key = [](double temp, const QString& name, const QColor& c) {
        PaintKey k;
        k << temp << name << c;
        return k.bytes();
    };
    EXPECT_EQ(key(61.5, "CPU", Qt::red), key(61.5, "CPU", Qt::red));
    EXPECT_NE(key(61.5, "CPU", Qt::red), key(61.6, "CPU", Qt::red));
    EXPECT_NE(key(61.5, "CPU", Qt::red), key(61.5, "GPU", Qt::red));
    // Qt::red is opaque, so these two colours differ in alpha alone, and the key must still tell
    // them apart.
    EXPECT_NE(key(61.5, "CPU", Qt::red), key(61.5, "CPU", QColor(255, 0, 0, 128)));
}

} // namespace
