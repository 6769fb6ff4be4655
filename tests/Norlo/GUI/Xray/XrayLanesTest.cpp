#include "Norlo/GUI/Xray/XrayLanes.h"

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "support/Numbers.h"

namespace norlo {
namespace {

using test::kDeg;

ChassisLayout sideLayout() {
    // Air enters at the leading edge along y 200…400 and leaves at the top.
    ChassisLayout l;
    l.height = 600;
    l.seats = {{{300, 250}, 112, false, ChassisLayout::SeatStyle::disc, 1, 0}};
    l.intake = ChassisEdge::leading;
    l.exhaust = ChassisEdge::top;
    l.intakeSpan = ChassisLayout::Span{200, 400};
    return l;
}

double angleOf(QPointF p, QPointF c) {
    return std::atan2(p.y() - c.y(), p.x() - c.x()) / kDeg;
}

TEST(XrayLanesTest, PathHasEntryLegsAndSpiralInOrder) {
    const QPointF c(500, 300);
    const QPointF entry(34, 420);
    const QPointF exit(500, 40);
    const auto pts =
        XrayLanes::points(c, entry, exit, ChassisEdge::leading, ChassisEdge::top, false, 90, 360, 50, 60);
    ASSERT_EQ(pts.size(), 223U);
    EXPECT_EQ(pts.front(), entry);
    // The last intake sample is the spiral's first point, which is not repeated.
    const QPointF p0(c.x() + 50 * std::cos(90 * kDeg), c.y() + 50 * std::sin(90 * kDeg));
    EXPECT_NEAR(pts[44].x(), p0.x(), 1e-9);
    EXPECT_NEAR(pts[44].y(), p0.y(), 1e-9);
    EXPECT_NE(pts[45], pts[44]);
    EXPECT_EQ(pts.back(), exit);

    const auto viaPts = XrayLanes::points(c, entry, exit, ChassisEdge::leading, ChassisEdge::top, false, 90,
                                          360, 50, 60, QPointF(800, 200));
    ASSERT_EQ(viaPts.size(), 249U);
    EXPECT_EQ(viaPts[174 + 40], QPointF(800, 200)); // 1 + 44 + 130 − 1, then the 40 samples to the via point
    EXPECT_EQ(viaPts.back(), exit);

    const XrayPath path =
        XrayLanes::path(c, entry, exit, ChassisEdge::leading, ChassisEdge::top, false, 90, 360, 50, 60);
    ASSERT_EQ(path.elements.size(), 223U);
    EXPECT_EQ(path.elements.front().kind, XrayPath::Kind::move);
    EXPECT_EQ(path.elements.back().kind, XrayPath::Kind::line);
}

TEST(XrayLanesTest, ClockwiseWindsTowardsDecreasingAngles) {
    const QPointF c(500, 300);
    struct Case {
        bool clockwise;
        double expectedStep; // degrees per spiral step
    };
    for (const Case k : {Case{true, -1}, Case{false, 1}}) {
        const auto pts = XrayLanes::points(c, {34, 400}, {500, 40}, ChassisEdge::leading, ChassisEdge::top,
                                           k.clockwise, 0, 130, 60, 60);
        // Spiral point i is at index 44 + i; with sweep 130 over 130 steps each step turns one degree.
        const double a1 = angleOf(pts[45], c);
        const double a2 = angleOf(pts[46], c);
        EXPECT_NEAR(a1, k.expectedStep, 1e-6) << k.clockwise;
        EXPECT_NEAR(a2, 2 * k.expectedStep, 1e-6) << k.clockwise;
    }
}

TEST(XrayLanesTest, ViaPointBendsTheExitLegOutToItsSide) {
    const QPointF c(500, 300);
    const QPointF exit(500, 40);
    // The spiral ends at angle 0: (560, 300). A via to its right bends out right, one to its left mirrors.
    for (const double viaX : {800.0, 200.0}) {
        const auto pts = XrayLanes::points(c, {34, 400}, exit, ChassisEdge::leading, ChassisEdge::top, false,
                                           0, 360, 60, 60, QPointF(viaX, 200));
        const QPointF v(viaX, 200);
        const double d = 560 <= viaX ? 1 : -1;
        // The leg after the via starts along +d·x: its control is (V.x + 78·d, V.y).
        const QPointF after = pts[175 + 40];
        EXPECT_GT((after.x() - v.x()) * d, 0) << viaX;
        // Before the via the leg approaches from the −d side (control at V.x − 96·d).
        const QPointF before = pts[175 + 38];
        EXPECT_LT((before.x() - v.x()) * d, 0) << viaX;
    }
}

TEST(XrayLanesTest, EntryAndExitPointsByEdge) {
    ChassisLayout l = sideLayout();
    // 120 below the seat centre, clamped into the intake span.
    EXPECT_EQ(XrayLanes::entryPoint(l, {300, 250}), QPointF(34, 370));
    EXPECT_EQ(XrayLanes::entryPoint(l, {300, 350}), QPointF(34, 400));
    EXPECT_EQ(XrayLanes::entryPoint(l, {300, 10}), QPointF(34, 200));
    l.intake = ChassisEdge::trailing;
    EXPECT_EQ(XrayLanes::entryPoint(l, {300, 250}), QPointF(966, 370));
    l.intakeSpan.reset();
    EXPECT_EQ(XrayLanes::entryPoint(l, {300, 550}), QPointF(966, 600)); // the whole edge
    l.intake = ChassisEdge::bottom;
    EXPECT_EQ(XrayLanes::entryPoint(l, {-40, 250}), QPointF(0, 566));
    l.intake = ChassisEdge::intoPage;
    EXPECT_EQ(XrayLanes::entryPoint(l, {300, 250}), QPointF(300, 250));

    EXPECT_EQ(XrayLanes::exitPoint(l, {300, 250}, 50), QPointF(350, 40));
    l.exhaust = ChassisEdge::bottom;
    l.exhaustSpan = ChassisLayout::Span{0, 320};
    EXPECT_EQ(XrayLanes::exitPoint(l, {300, 250}, 50), QPointF(320, 560));
    l.exhaust = ChassisEdge::leading;
    l.exhaustSpan.reset();
    EXPECT_EQ(XrayLanes::exitPoint(l, {300, 250}, -30), QPointF(40, 220));
    l.exhaust = ChassisEdge::intoPage;
    EXPECT_EQ(XrayLanes::exitPoint(l, {300, 250}, 40),
              QPointF(300, 250)); // no vent: the lane ends at the fan
    l.vent = ChassisLayout::P{500, 116};
    EXPECT_EQ(XrayLanes::exitPoint(l, {300, 250}, 40), QPointF(512, 116));
}

TEST(XrayLanesTest, StandardLanesFollowTheTable) {
    const ChassisLayout l = ChassisLayout::neutral(1); // seat (500, 236) r 132, clockwise, bottom → top
    const auto lanes = XrayLanes::standard(l, 0);
    ASSERT_EQ(lanes.size(), 5U);
    const double u = 132.0 / 112;
    const QPointF c(500, 236);
    for (int i = 0; i < 5; ++i) {
        const auto& e = lanes[static_cast<std::size_t>(i)].elements;
        ASSERT_EQ(e.size(), 223U);
        // Entry shifted along x (bottom intake), exit offset along the top edge.
        EXPECT_NEAR(e.front().points[0].x(), 500 + u * (28 * i - 56), 1e-9);
        EXPECT_NEAR(e.front().points[0].y(), 520 - 34, 1e-9);
        EXPECT_NEAR(e.back().points[0].x(), 500 + u * (42 * i - 84), 1e-9);
        EXPECT_NEAR(e.back().points[0].y(), 40, 1e-9);
        // Spiral start: a0 = 60 + 16i (bottom, clockwise), r0 = u(30 + 18i).
        const QPointF p0 = e[44].points[0];
        EXPECT_NEAR(std::hypot(p0.x() - c.x(), p0.y() - c.y()), u * (30 + 18 * i), 1e-9);
        EXPECT_NEAR(angleOf(p0, c), 60 + 16 * i, 1e-9);
    }
    EXPECT_TRUE(XrayLanes::standard(l, 1).empty());
    EXPECT_TRUE(XrayLanes::standard(l, -1).empty());
}

TEST(XrayLanesTest, StylesAndPhases) {
    EXPECT_EQ(XrayLanes::style(0).mainW, 4);
    EXPECT_EQ(XrayLanes::style(4), XrayLanes::styles()[4]);
    // Lanes five and later take row four.
    EXPECT_EQ(XrayLanes::style(5), XrayLanes::styles()[4]);
    EXPECT_EQ(XrayLanes::style(12), XrayLanes::styles()[4]);
    // Phase 0: lane j's pattern starts 23·j in, the fine pattern 15·j.
    EXPECT_DOUBLE_EQ(XrayLanes::dashPhase(3, 0), 69);
    EXPECT_DOUBLE_EQ(XrayLanes::finePhase(3, 0), 45);
    EXPECT_DOUBLE_EQ(XrayLanes::dashPhase(2, -10), 46 - 10);
    EXPECT_DOUBLE_EQ(XrayLanes::finePhase(0, -10), -10 * 1.45 * 1.18);
}

TEST(XrayLanesTest, ShadingStopsByInk) {
    const ChassisLayout l = ChassisLayout::neutral(1);
    const auto dark = XrayLanes::shading(l, {500, 236}, XrayInk::dark());
    EXPECT_EQ(dark.from, QPointF(500, 486));
    EXPECT_EQ(dark.to, QPointF(500, 40));
    ASSERT_EQ(dark.stops.size(), 3);
    EXPECT_EQ(dark.stops[1], QGradientStop(0.45, XrayInk::dark().laneMid));
    const auto light = XrayLanes::shading(l, {500, 236}, XrayInk::light());
    ASSERT_EQ(light.stops.size(), 5);
    EXPECT_EQ(light.stops[1], QGradientStop(0.38, XrayInk::light().cool));
    EXPECT_EQ(light.stops[3], QGradientStop(0.84, XrayInk::light().warm));
}

} // namespace
} // namespace norlo
