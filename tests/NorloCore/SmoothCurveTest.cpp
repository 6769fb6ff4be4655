#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "NorloCore/SmoothCurve.h"
#include "support/Numbers.h"

using namespace norlo;
using Segments = std::vector<SmoothCurve::Segment>;

namespace {

using test::inf;
using test::nan;

TEST(SmoothCurveTest, WorkedExamples) {
    const double root26 = std::sqrt(26.0);
    struct Case {
        std::vector<double> values;
        Segments expected;
    } cases[] = {
        {{}, {}},
        {{3}, {}},
        {{0, 1}, {{1.0 / 3, 2.0 / 3}}},                                    // a straight line
        {{0, 1, 0}, {{1.0 / 3, 1}, {1, 1.0 / 3}}},                         // a peak has a flat tangent
        {{5, 5, 5}, {{5, 5}, {5, 5}}},                                     // flat
        {{0, 0, 10}, {{0, 0}, {0, 10 - 10.0 / 3}}},                        // a flat neighbour stays flat
        {{0, 1, 10}, {{1 / root26, 1 - 5 / root26}, {1 + 5 / root26, 7}}}, // both tangents limited
    };
    for (const auto& c : cases) {
        Segments got = SmoothCurve::controlPoints(c.values);
        ASSERT_EQ(got.size(), c.expected.size()) << c.values.size();
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].c1, c.expected[i].c1, 1e-12) << i;
            EXPECT_NEAR(got[i].c2, c.expected[i].c2, 1e-12) << i;
        }
    }
    // The figures the limited case is quoted with.
    Segments limited = SmoothCurve::controlPoints({0, 1, 10});
    EXPECT_NEAR(limited[0].c1, 0.1961, 1e-4);
    EXPECT_NEAR(limited[0].c2, 0.0194, 1e-4);
    EXPECT_NEAR(limited[1].c1, 1.9806, 1e-4);
}

TEST(SmoothCurveTest, LimitingCarriesIntoTheNextSegment) {
    // The middle tangent is shortened for segment 0; segment 1 must start from the shortened one.
    Segments s = SmoothCurve::controlPoints({0, 1, 10, 10.5});
    // m1 limited to 15/sqrt(26) by segment 0; segment 1 (d = 9) then sees a = m1/9 and b = 4.75/9, inside.
    EXPECT_NEAR(s[1].c1, 1 + 15 / std::sqrt(26.0) / 3, 1e-12);
}

TEST(SmoothCurveTest, SegmentsNeverOvershoot) {
    // Control heights inside each pair keep the Bézier between the two samples (convex hull).
    const std::vector<std::vector<double>> series = {
        {0, 1, 10, 10.2, 40, 41, 41, 90},
        {100, 99, 60, 59.9, 20, 0},
        {0, 0.001, 1000, 1000.001, 1000.002},
        {3, 7, 7, 7, 2, 2, 9, 1},
    };
    for (const auto& y : series) {
        Segments s = SmoothCurve::controlPoints(y);
        ASSERT_EQ(s.size(), y.size() - 1);
        for (size_t i = 0; i < s.size(); ++i) {
            double lo = std::min(y[i], y[i + 1]) - 1e-9;
            double hi = std::max(y[i], y[i + 1]) + 1e-9;
            EXPECT_TRUE(s[i].c1 >= lo && s[i].c1 <= hi) << i << ": " << s[i].c1;
            EXPECT_TRUE(s[i].c2 >= lo && s[i].c2 <= hi) << i << ": " << s[i].c2;
        }
    }
}

TEST(SmoothCurveTest, NonFiniteValuesGiveNoCurve) {
    EXPECT_TRUE(SmoothCurve::controlPoints({0, nan, 2}).empty());
    EXPECT_TRUE(SmoothCurve::controlPoints({inf, 1}).empty());
    EXPECT_TRUE(SmoothCurve::controlPoints({1, -inf}).empty());
    // Finite samples whose difference overflows.
    EXPECT_TRUE(SmoothCurve::controlPoints({-1.5e308, 1.5e308}).empty());
}

} // namespace
