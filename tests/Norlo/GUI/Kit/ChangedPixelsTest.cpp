// Where two pictures differ, and that rectangle in logical points.
#include "Norlo/GUI/Kit/ChangedPixels.h"

#include <vector>

#include <QImage>
#include <gtest/gtest.h>

namespace norlo {
namespace {

// QImage leaves the pixels of a new picture uninitialised, so without the fill two blanks could
// differ by chance.
QImage blank(QSize size = {12, 8}) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// The rectangle spans the outermost changed columns and rows. For (9, 1) and (2, 6) that is
// columns 2 to 9 and rows 1 to 6, so 8 × 6 from (2, 1): the left edge cannot be taken from the
// first changed row alone.
TEST(ChangedPixelsTest, TheSmallestRectangleAroundEveryChangedPixel) {
    struct Case {
        const char* what;
        std::vector<QPoint> changed;
        QRect expected;
    };
    const Case cases[] = {
        {"nothing changed", {}, QRect()},
        {"one pixel", {{3, 5}}, QRect(3, 5, 1, 1)},
        {"the corners", {{0, 0}, {11, 7}}, QRect(0, 0, 12, 8)},
        {"two pixels on different rows, the later one further left", {{9, 1}, {2, 6}}, QRect(2, 1, 8, 6)},
        {"a row that is the same between two that changed", {{4, 2}, {4, 4}}, QRect(4, 2, 1, 3)},
    };
    for (const auto& c : cases) {
        const QImage before = blank();
        QImage after = before.copy();
        for (QPoint p : c.changed) {
            after.setPixel(p, qRgba(10, 20, 30, 255));
        }
        EXPECT_EQ(changedPixels(before, after), c.expected) << c.what;
    }
}

// The result covers the larger extent on each axis: 12 × 8 against 10 × 9 gives 12 × 9, a size
// neither picture has. A null picture counts as 0 × 0, and a different format is enough to change
// everything.
TEST(ChangedPixelsTest, PicturesThatCannotBeComparedChangeAsAWhole) {
    EXPECT_EQ(changedPixels(blank({12, 8}), blank({10, 9})), QRect(0, 0, 12, 9));
    EXPECT_EQ(changedPixels(QImage(), blank()), QRect(0, 0, 12, 8));
    EXPECT_EQ(changedPixels(blank(), blank().convertToFormat(QImage::Format_RGB32)), QRect(0, 0, 12, 8));
}

// Each part is tight in its columns but as tall as its band, so a pixel at (3, 5) gives rows 4 to
// 7. Columns 1 and 30 have 28 empty ones between them: a gap of 16 splits them, a gap of 29 joins
// them. Parts of different bands stay separate even when their columns touch.
TEST(ChangedPixelsTest, PaintedBandsHoldEveryPaintedPixelAndLeaveWideGapsOut) {
    struct Case {
        const char* what;
        std::vector<QPoint> painted;
        int gap;
        std::vector<QRect> expected;
    };
    // A 40 × 8 picture in bands of 4 rows.
    const Case cases[] = {
        {"nothing painted", {}, 16, {}},
        {"one pixel: its band's rows, its column", {{3, 5}}, 16, {QRect(3, 4, 1, 4)}},
        {"two pixels of one band on different rows", {{9, 1}, {2, 3}}, 16, {QRect(2, 0, 8, 4)}},
        {"far apart on one row: two parts", {{1, 0}, {30, 0}}, 16, {QRect(1, 0, 1, 4), QRect(30, 0, 1, 4)}},
        {"closer than the gap: one part", {{1, 0}, {30, 0}}, 29, {QRect(1, 0, 30, 4)}},
        {"one part in each band", {{5, 0}, {6, 7}}, 16, {QRect(5, 0, 1, 4), QRect(6, 4, 1, 4)}},
        {"the last column", {{39, 2}}, 16, {QRect(39, 0, 1, 4)}},
    };
    for (const auto& c : cases) {
        QImage image = blank({40, 8});
        for (QPoint p : c.painted) {
            // Black at alpha 1 has zero in its colour channels, so only the alpha tells it from
            // the blank.
            image.setPixel(p, qRgba(0, 0, 0, 1)); // faint still counts
        }
        EXPECT_EQ(paintedBands(image, 4, c.gap), c.expected) << c.what;
    }
}

TEST(ChangedPixelsTest, PaintedBandsReadStraightAlphaAndTakeOtherFormatsWhole) {
    QImage straight(10, 4, QImage::Format_ARGB32);
    straight.fill(qRgba(255, 255, 255, 0)); // colour without alpha is transparent
    EXPECT_TRUE(paintedBands(straight, 4).empty());
    straight.setPixel(6, 1, qRgba(255, 255, 255, 3));
    EXPECT_EQ(paintedBands(straight, 4), std::vector<QRect>{QRect(6, 0, 1, 4)});
    // RGB32 has no alpha to read, so the picture comes back as one rectangle, not as two bands of
    // 4 rows.
    EXPECT_EQ(paintedBands(blank().convertToFormat(QImage::Format_RGB32), 4),
              std::vector<QRect>{QRect(0, 0, 12, 8)});
    EXPECT_TRUE(paintedBands(QImage(), 4).empty());
}

TEST(ChangedPixelsTest, PixelsToPointsCoverEveryPixel) {
    // The near edges round down and the far edges up: at scale 2, x runs from 1.5 to 2 and y from
    // 2.5 to 3, which gives the point at (1, 2).
    EXPECT_EQ(coveringPoints(QRect(3, 5, 1, 1), 2), QRect(1, 2, 1, 1));
    EXPECT_EQ(coveringPoints(QRect(3, 5, 2, 2), 2), QRect(1, 2, 2, 2)); // 1.5…2.5 by 2.5…3.5
    EXPECT_EQ(coveringPoints(QRect(3, 5, 2, 2), 1), QRect(3, 5, 2, 2));
    EXPECT_TRUE(coveringPoints(QRect(), 2).isEmpty());
}

} // namespace
} // namespace norlo
