#include <cmath>
#include <limits>
#include <vector>

#include <QPainterPath>
#include <gtest/gtest.h>

#include "Norlo/GUI/History/SeriesMorph.h"
#include "support/Numbers.h"

using namespace norlo;

namespace {

using test::nan;

struct Element {
    QPainterPath::ElementType type;
    double x;
    double y;
};

std::vector<Element> elements(const QPainterPath& path) {
    std::vector<Element> out;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        out.push_back({e.type, e.x, e.y});
    }
    return out;
}

void expectPoints(const QPainterPath& path, const std::vector<QPointF>& points, const char* what) {
    const auto els = elements(path);
    ASSERT_EQ(els.size(), points.size()) << what;
    for (std::size_t i = 0; i < points.size(); ++i) {
        EXPECT_NEAR(els[i].x, points[i].x(), 1e-9) << what << " element " << i;
        EXPECT_NEAR(els[i].y, points[i].y(), 1e-9) << what << " element " << i;
    }
}

TEST(SeriesTraceTest, GapSplitsTheLineAndALoneValueDrawsNothing) {
    const SeriesShape line{{1, nan, 3, 4}, 0, 4, false, false};
    const QPainterPath path = line.path(QRectF(0, 0, 30, 104));
    expectPoints(path, {{20, 29}, {30, 4}}, "open run");
    EXPECT_EQ(elements(path)[0].type, QPainterPath::MoveToElement);
    EXPECT_EQ(elements(path)[1].type, QPainterPath::LineToElement);

    SeriesShape area = line;
    area.closed = true;
    // The quadrilateral (20, 29), (30, 4), (30, 104), (20, 104), closed back to its start.
    expectPoints(area.path(QRectF(0, 0, 30, 104)), {{20, 29}, {30, 4}, {30, 104}, {20, 104}, {20, 29}},
                 "closed run");
}

TEST(SeriesTraceTest, DegenerateDomainsAndRectanglesKeepPointsFinite) {
    struct Row {
        const char* what;
        SeriesShape shape;
        QSizeF size;
        std::vector<QPointF> points;
    };
    const std::vector<Row> rows = {
        // ceil = floor: the span becomes 1e-6 and a value on the floor sits on the bottom edge.
        {"flat domain", {{5, 5}, 5, 5, false, false}, {10, 50}, {{0, 50}, {10, 50}}},
        // A rectangle of height 4 maps the whole domain onto the bottom edge.
        {"4 high", {{0, 10}, 0, 10, false, false}, {10, 4}, {{0, 4}, {10, 4}}},
        // Values beyond the domain are not clamped.
        {"outside domain", {{-1, 2}, 0, 1, false, false}, {10, 14}, {{0, 24}, {10, -6}}},
    };
    for (const Row& row : rows) {
        expectPoints(row.shape.path(QRectF(QPointF(0, 0), row.size)), row.points, row.what);
    }
}

TEST(SeriesTraceTest, TooFewOrNoFiniteValuesDrawNothing) {
    for (const std::vector<double>& values : std::vector<std::vector<double>>{
             {}, {3}, {nan, nan, nan}, {1, nan, 2}, {std::numeric_limits<double>::infinity(), 1}}) {
        EXPECT_TRUE(SeriesShape({values, 0, 4, true, true}).path(QRectF(0, 0, 100, 100)).isEmpty())
            << values.size();
    }
}

TEST(SeriesTraceTest, SmoothSegmentOfTwoValuesHasControlsOnTheLine) {
    const QPainterPath path = SeriesShape{{0, 3}, 0, 3, false, true}.path(QRectF(0, 0, 30, 34));
    const auto els = elements(path);
    ASSERT_EQ(els.size(), 4u);
    EXPECT_EQ(els[1].type, QPainterPath::CurveToElement);
    // From (0, 34) to (30, 4): the controls sit at a third and two thirds along the straight line.
    EXPECT_NEAR(els[1].x, 10, 1e-9);
    EXPECT_NEAR(els[1].y, 24, 1e-9);
    EXPECT_NEAR(els[2].x, 20, 1e-9);
    EXPECT_NEAR(els[2].y, 14, 1e-9);
    EXPECT_NEAR(els[3].x, 30, 1e-9);
    EXPECT_NEAR(els[3].y, 4, 1e-9);
}

TEST(SeriesTraceTest, SmoothingNeverReachesAcrossAGap) {
    // Each run is smoothed on its own: the second run's first segment starts flat-free of the first run.
    const SeriesShape gapped{{0, 10, nan, 10, 0}, 0, 10, false, true};
    const QPainterPath path = gapped.path(QRectF(0, 0, 40, 104));
    const auto els = elements(path);
    // Two subpaths of one cubic each: move + 3 curve elements, twice.
    ASSERT_EQ(els.size(), 8u);
    EXPECT_EQ(els[4].type, QPainterPath::MoveToElement);
    EXPECT_NEAR(els[4].x, 30, 1e-9);
    // A two-value run is a straight cubic: its controls lie on the chord.
    EXPECT_NEAR(els[5].y, 4 + 100.0 / 3, 1e-9);
}

TEST(SeriesTraceTest, MorphingShapeIsTheSmoothShapeOfItsValues) {
    MorphingSeriesShape morph{{1, 4, 2, 3}, 0, 5, true};
    EXPECT_EQ(morph.path(QSizeF(60, 50)),
              (SeriesShape{{1, 4, 2, 3}, 0, 5, true, true}.path(QRectF(0, 0, 60, 50))));
    morph.setAnimatableData({{{2, 2}}, 1, 3});
    EXPECT_EQ(morph.values, (std::vector<double>{2, 2}));
    EXPECT_EQ(morph.floor, 1);
    EXPECT_EQ(morph.ceil, 3);
}

TEST(SeriesVectorTest, ArithmeticPadsTheShorterOperand) {
    struct Row {
        const char* what;
        SeriesVector result;
        std::vector<double> expected;
    };
    const SeriesVector a{{1, 2}};
    const SeriesVector b{{1, 2, 3, 4}};
    const std::vector<Row> rows = {
        {"a - b", a - b, {0, 0, -1, -2}},
        {"b - a", b - a, {0, 0, 1, 2}},
        {"a + b", a + b, {2, 4, 5, 6}},
        {"a + zero", a + SeriesVector::zero(), {1, 2}},
        {"zero + a", SeriesVector::zero() + a, {1, 2}},
        {"zero - a", SeriesVector::zero() - a, {-1, -2}},
        {"a - zero", a - SeriesVector::zero(), {1, 2}},
        {"scaled", b.scaled(0.5), {0.5, 1, 1.5, 2}},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.result.values, row.expected) << row.what;
    }
    SeriesVector c = a;
    c += b;
    EXPECT_EQ(c.values, (std::vector<double>{2, 4, 5, 6}));
    c -= b;
    EXPECT_EQ(c.values, (std::vector<double>{1, 2, 2, 2}));
}

TEST(SeriesVectorTest, MagnitudeSkipsGapsAndEqualityIsElementwise) {
    EXPECT_EQ((SeriesVector{{3, nan, 4}}.magnitudeSquared()), 25);
    EXPECT_EQ(SeriesVector::zero().magnitudeSquared(), 0);
    EXPECT_TRUE((SeriesVector{{1, 2}} == SeriesVector{{1, 2}}));
    EXPECT_FALSE((SeriesVector{{1, 2}} == SeriesVector{{1, 2, 2}}));
    EXPECT_FALSE((SeriesVector{{nan}} == SeriesVector{{nan}}));
}

TEST(SeriesVectorTest, InterpolationGrowsNewPointsOutOfTheOldEndAndKeepsGaps) {
    const SeriesVector from{{10, 20}};
    const SeriesVector to{{30, nan, 40, 60}};
    const SeriesVector mid = interpolated(from, to, 0.5);
    ASSERT_EQ(mid.values.size(), 4u);
    EXPECT_EQ(mid.values[0], 20);
    EXPECT_TRUE(std::isnan(mid.values[1]));
    EXPECT_EQ(mid.values[2], 30); // 20 + (40 − 20) / 2: grown from the old last value
    EXPECT_EQ(mid.values[3], 40);
    // At the start the padded old values show, and the gap is a gap from the first frame on.
    const SeriesVector start = interpolated(from, to, 0);
    EXPECT_EQ(start.values[0], 10);
    EXPECT_TRUE(std::isnan(start.values[1]));
    EXPECT_EQ(start.values[3], 20);
}

} // namespace
