// Where two pictures differ, and that rectangle in logical points.
#include "Norlo/GUI/Kit/ChangedPixels.h"

#include <vector>

#include <QImage>
#include <gtest/gtest.h>

namespace norlo {
namespace {

QImage blank(QSize size = {12, 8}) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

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

TEST(ChangedPixelsTest, PicturesThatCannotBeComparedChangeAsAWhole) {
    EXPECT_EQ(changedPixels(blank({12, 8}), blank({10, 9})), QRect(0, 0, 12, 9));
    EXPECT_EQ(changedPixels(QImage(), blank()), QRect(0, 0, 12, 8));
    EXPECT_EQ(changedPixels(blank(), blank().convertToFormat(QImage::Format_RGB32)), QRect(0, 0, 12, 8));
}

TEST(ChangedPixelsTest, PixelsToPointsCoverEveryPixel) {
    EXPECT_EQ(coveringPoints(QRect(3, 5, 1, 1), 2), QRect(1, 2, 1, 1));
    EXPECT_EQ(coveringPoints(QRect(3, 5, 2, 2), 2), QRect(1, 2, 2, 2)); // 1.5…2.5 by 2.5…3.5
    EXPECT_EQ(coveringPoints(QRect(3, 5, 2, 2), 1), QRect(3, 5, 2, 2));
    EXPECT_TRUE(coveringPoints(QRect(), 2).isEmpty());
}

} // namespace
} // namespace norlo
