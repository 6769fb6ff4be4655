#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include "Norlo/GUI/Kit/Shapes.h"

using namespace norlo;

namespace {

TEST(ShapesTest, ContinuousCornersStayInsideTheRectangleAndBlendLongerThanACircle) {
    QRectF rect(10, 20, 600, 400);
    QPainterPath continuous = continuousRoundedRect(rect, 100);
    QPainterPath circular;
    circular.addRoundedRect(rect, 100, 100);

    EXPECT_EQ(continuous.boundingRect(), rect);
    // The corner point itself is cut off; the middle of each edge is inside.
    for (QPointF corner : {rect.topLeft(), rect.topRight(), rect.bottomLeft(), rect.bottomRight()}) {
        EXPECT_FALSE(continuous.contains(corner));
    }
    EXPECT_TRUE(continuous.contains(QPointF(rect.center().x(), rect.top() + 0.5)));
    EXPECT_TRUE(continuous.contains(QPointF(rect.left() + 0.5, rect.center().y())));
    // Where a circular corner has already reached the straight edge, the continuous one still curves.
    QPointF onEdge(rect.left() + 101, rect.top() + 0.5);
    EXPECT_TRUE(circular.contains(onEdge));
    EXPECT_FALSE(continuous.contains(onEdge));
}

TEST(ShapesTest, SmallOrEmptyRectanglesAndCapsules) {
    // A radius too large for a continuous corner falls back to a circular one of half the shorter side.
    QPainterPath tight = continuousRoundedRect(QRectF(0, 0, 40, 20), 10);
    EXPECT_EQ(tight.boundingRect(), QRectF(0, 0, 40, 20));
    EXPECT_TRUE(tight.contains(QPointF(20, 10)));
    EXPECT_FALSE(tight.contains(QPointF(1, 1)));

    EXPECT_TRUE(continuousRoundedRect(QRectF(), 8).isEmpty());
    EXPECT_TRUE(capsule(QRectF(5, 5, 0, 10)).isEmpty());
    QPainterPath square = continuousRoundedRect(QRectF(0, 0, 10, 10), 0);
    EXPECT_TRUE(square.contains(QPointF(0.1, 0.1)));

    QPainterPath pill = capsule(QRectF(0, 0, 100, 20));
    EXPECT_TRUE(pill.contains(QPointF(10, 10)));
    EXPECT_FALSE(pill.contains(QPointF(2, 2)));
    EXPECT_TRUE(pill.contains(QPointF(50, 0.5)));
}

} // namespace
