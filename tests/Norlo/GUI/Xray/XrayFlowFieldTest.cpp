/*
 * Checks how lane paths become the flat arrays of a flow field. A path is flattened to a polyline,
 * resampled to 48 evenly spaced points and scaled, x and lengths by 1000 and y by the layout's
 * height. Each seat that offers lanes takes five consecutive slots, so lane k of the first such
 * seat starts at point 48 * k. The later tests take the flattening and resampling steps alone,
 * then the cache by id that sits in front of the build.
 */
#include "Norlo/GUI/Xray/XrayFlowField.h"

#include <cmath>

#include <gtest/gtest.h>

#include "Norlo/GUI/Xray/XrayLanes.h"

namespace norlo {
namespace {

using Seat = ChassisLayout::Seat;
using Style = ChassisLayout::SeatStyle;

XrayPath line(QPointF a, QPointF b) {
    XrayPath p;
    p.moveTo(a);
    p.lineTo(b);
    return p;
}

// The two seats differ in place, radius, direction flag, style and ratio, so a swapped seat or
// field shows up in the expected values.
ChassisLayout twoSeats() {
    ChassisLayout l;
    l.height = 520;
    l.seats = {{{500, 260}, 100, false, Style::disc, 1, 0}, {{200, 100}, 175, true, Style::cutRotor, 4.2, 0}};
    return l;
}

TEST(XrayFlowFieldTest, FiveLanesPerSeatTakenOrPadded) {
    const ChassisLayout l = twoSeats();
    // Seat 0 offers seven lanes (only five count); seat 1 two (the last repeats: 0, 1, 1, 1, 1).
    const auto field = XrayFlowField::build(l, "t", [](int seat) {
        std::vector<XrayPath> lanes;
        const int n = seat == 0 ? 7 : 2;
        for (int k = 0; k < n; ++k) {
            lanes.push_back(line({0, 10.0 * k}, {100, 10.0 * k}));
        }
        return lanes;
    });
    EXPECT_EQ(field.laneCount, 10);
    // Two seats of five lanes, 48 points each: 2 * 5 * 48 = 480.
    ASSERT_EQ(field.points.size(), 480U);
    ASSERT_EQ(field.laneLengths.size(), 10U);
    EXPECT_FLOAT_EQ(field.laneLengths[0], 0.1F);
    // Lane 4 of seat 0 is its fifth path (y 40); lanes 6…9 repeat seat 1's second path (y 10).
    EXPECT_FLOAT_EQ(field.points[48 * 4][1], 40.0F / 520);
    EXPECT_FLOAT_EQ(field.points[48 * 5][1], 0);
    for (int lane = 6; lane < 10; ++lane) {
        EXPECT_FLOAT_EQ(field.points[static_cast<std::size_t>(48 * lane)][1], 10.0F / 520) << lane;
    }
    ASSERT_EQ(field.seats.size(), 2U);
    // 500/1000, 260/520 and 100/1000: the radius is scaled as x is, not by the height. The last
    // value is the turning sign, 1 for a false flag and -1 for a true one.
    const std::array<float, 4> disc{0.5F, 0.5F, 0.1F, 1};
    EXPECT_EQ(field.seats[0], disc);
    EXPECT_EQ(field.seatStyle[0], (std::array<float, 4>{0, 1, 0, 0}));
    EXPECT_EQ(field.seats[1][3], -1);
    EXPECT_EQ(field.seatStyle[1][0], 1);
    // The ratio is stored as its reciprocal, so 4.2 becomes about 0.238.
    EXPECT_NEAR(field.seatStyle[1][1], 1 / 4.2, 1e-6);
}

TEST(XrayFlowFieldTest, SeatsWithoutLanesAndLayoutsWithoutSeats) {
    const ChassisLayout l = twoSeats();
    const auto field = XrayFlowField::build(l, "t", [](int seat) {
        return seat == 0 ? std::vector<XrayPath>{} : std::vector<XrayPath>{line({0, 0}, {10, 0})};
    });
    EXPECT_EQ(field.laneCount, 5); // seat 1's lanes start at lane 0
    // The seat arrays still hold both seats, so a lane's index divided by five does not give its
    // seat here.
    EXPECT_EQ(field.seats.size(), 2U);
    EXPECT_EQ(field.seatStyle.size(), 2U);

    ChassisLayout empty;
    empty.height = 300;
    bool asked = false;
    const auto none = XrayFlowField::build(empty, "t", [&](int) {
        asked = true;
        return std::vector<XrayPath>{};
    });
    EXPECT_FALSE(asked);
    EXPECT_EQ(none.laneCount, 0);
    EXPECT_TRUE(none.points.empty());
    EXPECT_TRUE(none.seats.empty());
    EXPECT_TRUE(none.laneLengths.empty());
}

TEST(XrayFlowFieldTest, ResampleDegenerateAndEven) {
    // One point, coincident points and no points.
    XrayPath dot;
    dot.moveTo({30, 40});
    // These inputs have zero length, so spacing by a share of the length must not divide by it.
    for (const auto& pts :
         {XrayFlowField::polyline(dot), std::vector<QPointF>{{30, 40}, {30, 40}, {30, 40}}}) {
        const auto out = XrayFlowField::resample(pts, 48);
        ASSERT_EQ(out.size(), 48U);
        for (const auto& p : out) {
            EXPECT_EQ(p, QPointF(30, 40));
        }
    }
    // With no points the requested count still comes back, filled with the origin.
    EXPECT_EQ(XrayFlowField::resample({}, 3), (std::vector<QPointF>{{0, 0}, {0, 0}, {0, 0}}));
    ChassisLayout l;
    l.height = 100;
    l.seats = {{{50, 50}, 10, false, Style::disc, 1, 0}};
    const auto field = XrayFlowField::build(l, "dot", [&](int) { return std::vector<XrayPath>{dot}; });
    EXPECT_EQ(field.laneCount, 5);
    EXPECT_EQ(field.laneLengths[0], 0);

    // An L-shaped polyline of length 20 resampled to 5: every 5 units, corners kept.
    const auto even = XrayFlowField::resample({{0, 0}, {10, 0}, {10, 10}}, 5);
    const std::vector<QPointF> expected{{0, 0}, {5, 0}, {10, 0}, {10, 5}, {10, 10}};
    ASSERT_EQ(even.size(), expected.size());
    for (std::size_t i = 0; i < even.size(); ++i) {
        EXPECT_NEAR(even[i].x(), expected[i].x(), 1e-12) << i;
        EXPECT_NEAR(even[i].y(), expected[i].y(), 1e-12) << i;
    }
}

TEST(XrayFlowFieldTest, PolylineFlattensCurves) {
    XrayPath p;
    p.moveTo({0, 0});
    p.quadTo({50, 100}, {100, 0});
    p.cubicTo({100, 50}, {200, 50}, {200, 0});
    p.closeSubpath();
    p.lineTo({300, 0});
    const auto pts = XrayFlowField::polyline(p);
    ASSERT_EQ(pts.size(), 1U + 10 + 14 + 1);
    EXPECT_EQ(pts[10], QPointF(100, 0));
    EXPECT_NEAR(pts[5].y(), 50, 1e-12); // the quadratic's peak at t = 0.5
    EXPECT_EQ(pts[24], QPointF(200, 0));
    EXPECT_EQ(pts.back(), QPointF(300, 0));
}

TEST(XrayFlowFieldTest, CacheKeepsTheFirstFieldForAnId) {
    const ChassisLayout l = twoSeats();
    int calls = 0;
    const auto source = [&](int) {
        ++calls;
        return std::vector<XrayPath>{line({0, 0}, {100, 0})};
    };
    const std::string id = "flow-field-cache-test";
    // The cache is shared through static calls, so this id must not have been used earlier in the
    // process.
    ASSERT_FALSE(XrayFlowField::isCached(id));
    const auto& first = XrayFlowField::make(l, id, source);
    EXPECT_EQ(calls, 2);
    ChassisLayout other = l;
    // A different layout under the same id is ignored: the source is not asked again and both
    // seats remain. A changed layout needs a new id.
    other.seats.resize(1);
    const auto& second = XrayFlowField::make(other, id, source);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(second.seats.size(), 2U);
    EXPECT_EQ(second.id, id);
}

TEST(XrayFlowFieldTest, StandardLanesSurviveResampling) {
    const ChassisLayout l = ChassisLayout::neutral(2);
    const auto field =
        XrayFlowField::build(l, "neutral-2", [&](int seat) { return XrayLanes::standard(l, seat); });
    EXPECT_EQ(field.laneCount, 10);
    const auto first = XrayLanes::standard(l, 0)[0];
    const QPointF start = first.elements.front().points[0];
    // The path ends in a line element, whose first point is its end point.
    const QPointF end = first.elements.back().points[0];
    EXPECT_FLOAT_EQ(field.points[0][0], static_cast<float>(start.x() / 1000));
    EXPECT_FLOAT_EQ(field.points[47][1], static_cast<float>(end.y() / 520));
}

} // namespace
} // namespace norlo
