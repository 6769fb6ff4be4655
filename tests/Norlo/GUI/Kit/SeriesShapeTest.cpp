/*
 * Checks how a series of samples becomes a painter path: scaled into a rectangle, and split
 * wherever a sample is not finite.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "Norlo/GUI/Kit/SeriesShape.h"

using namespace norlo;

TEST(SeriesShapeTest, MapsSamplesIntoTheRectangle) {
    // Three samples over a width of 100 land at x = 0, 50 and 100. The range 10 to 20 covers 20 of
    // the 24 points, so 15 lies at 24 - 10 = 14.
    SeriesShape s{{10, 20, 15}, 10, 20, false, false};
    QPainterPath p = s.path(QRectF(0, 0, 100, 24));
    ASSERT_EQ(p.elementCount(), 3);
    EXPECT_EQ(QPointF(p.elementAt(0)), QPointF(0, 24)); // the floor on the bottom edge
    EXPECT_EQ(QPointF(p.elementAt(1)), QPointF(50, 4)); // the ceiling 4 below the top
    EXPECT_EQ(QPointF(p.elementAt(2)), QPointF(100, 14));
}

TEST(SeriesShapeTest, BreaksAtBadSamplesAndSkipsLoneOnes) {
    EXPECT_TRUE((SeriesShape{{5}, 0, 10}.path(QRectF(0, 0, 10, 10)).isEmpty()));
    // Each finite sample here stands alone between bad ones, so no line can be drawn.
    EXPECT_TRUE((SeriesShape{{1, NAN, 2, INFINITY, 3}, 0, 10}.path(QRectF(0, 0, 40, 10)).isEmpty()));
    SeriesShape broken{{1, 2, NAN, 3, 4, 5}, 0, 10, false, true};
    QPainterPath p = broken.path(QRectF(0, 0, 50, 10));
    int moves = 0;
    for (int i = 0; i < p.elementCount(); ++i) {
        moves += p.elementAt(i).isMoveTo() ? 1 : 0;
        EXPECT_TRUE(std::isfinite(p.elementAt(i).x) && std::isfinite(p.elementAt(i).y));
    }
    // One move for each run: 1, 2 and then 3, 4, 5.
    EXPECT_EQ(moves, 2);
    // A flat series on equal bounds is drawn, not divided by zero.
    QPainterPath flat = SeriesShape{{3, 3, 3}, 3, 3, true, true}.path(QRectF(0, 0, 10, 10));
    EXPECT_FALSE(flat.isEmpty());
    EXPECT_EQ(flat.boundingRect().bottom(), 10);
}
