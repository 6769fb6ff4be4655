/*
 * Pins the fixed geometry and styling that PassiveLanes::lanes() yields: one test works two lanes
 * through by hand, the other checks rules that hold across the whole set. Y shrinks as a lane
 * climbs, so a climb is the earlier y minus the later one. Whole-number coordinates are compared
 * exactly, while values that involve a sine get a tolerance.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "NorloCore/PassiveLanes.h"

using namespace norlo;

namespace {

TEST(PassiveLanesTest, WorkedLanes) {
    const auto lanes = PassiveLanes::lanes();
    ASSERT_EQ(lanes.size(), 16u);

    const auto& l0 = lanes[0];
    EXPECT_EQ(l0.points[0], (PassiveLanes::P{90, 612}));
    EXPECT_NEAR(l0.points[1].x, 90 + 26 * std::sin(1.1), 1e-12);
    // 26 × sin(1.1) is about 23.17. The rounded figure is independent of the formula above, so a
    // slip made in both places would still show.
    EXPECT_NEAR(l0.points[1].x, 113.17, 0.01);
    EXPECT_EQ(l0.points[1].y, 507); // 612 − 96 − 9 × (1 mod 3)
    EXPECT_FALSE(l0.warm);
    EXPECT_EQ(l0.width, 1);
    EXPECT_EQ(l0.dash, (std::array<double, 2>{22, 70}));
    EXPECT_DOUBLE_EQ(l0.opacity, 0.3);
    EXPECT_DOUBLE_EQ(l0.speed, 0.7);
    EXPECT_EQ(l0.phaseBase, 0);
    EXPECT_NEAR(l0.offset(10), 2.38, 1e-12);
    // The first segment's controls: 40 % of the swing from either end, 34 units into the climb.
    double h = 26 * std::sin(1.1);
    EXPECT_NEAR(l0.controls[0].c1.x, 90 + 0.4 * h, 1e-12);
    EXPECT_EQ(l0.controls[0].c1.y, 612 - 34);
    // With h ≈ 23.17 this is 90 + 0.6 × h ≈ 103.90.
    EXPECT_NEAR(l0.controls[0].c2.x, 90 + h - 0.4 * h, 1e-12);
    EXPECT_EQ(l0.controls[0].c2.y, 507 + 34);

    const auto& l7 = lanes[7];
    EXPECT_EQ(l7.points[0], (PassiveLanes::P{460, 612}));
    EXPECT_TRUE(l7.warm);
    EXPECT_DOUBLE_EQ(l7.width, 1.6);
    EXPECT_EQ(l7.dash, (std::array<double, 2>{46, 148}));
    EXPECT_DOUBLE_EQ(l7.opacity, 0.66);
    EXPECT_DOUBLE_EQ(l7.speed, 0.94);
    EXPECT_EQ(l7.phaseBase, 133);
}

TEST(PassiveLanesTest, EveryLaneClimbsThroughTheDrawing) {
    const auto lanes = PassiveLanes::lanes();
    for (size_t a = 0; a < lanes.size(); ++a) {
        const auto& lane = lanes[a];
        ASSERT_EQ(lane.points.size(), 7u);
        ASSERT_EQ(lane.controls.size(), 6u);
        // Two climbs each of 96, 105 and 114 add up to 630, which takes a lane from 612 to −18.
        EXPECT_EQ(lane.points.back().y, -18) << a;
        EXPECT_EQ(lane.warm, a >= 4 && a <= 11) << a;
        for (size_t k = 1; k < lane.points.size(); ++k) {
            double climb = lane.points[k - 1].y - lane.points[k].y;
            EXPECT_TRUE(climb == 96 || climb == 105 || climb == 114) << a << "/" << k;
        }
    }
    EXPECT_EQ(lanes.front().points[0].x, 90);
    EXPECT_EQ(lanes.back().points[0].x, 873);
    EXPECT_EQ(lanes[4].points[0].x, 308);
    EXPECT_EQ(lanes[11].points[0].x, 678);
    EXPECT_EQ(PassiveLanes::lanes(), lanes); // no randomness
}

} // namespace
