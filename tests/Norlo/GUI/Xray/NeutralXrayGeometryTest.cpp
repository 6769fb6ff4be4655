/*
 * Checks how the generic cut-away finds room for its parts around any number of fans. The layout
 * for a fan count gives the deck line and the free gaps between the fans; the gap nearest the
 * centre anchors the cooler, whose stack, pipes and neighbouring chips follow from it. When the
 * fans reach too high there is no cooler at all, which callers see as an empty optional.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "Norlo/GUI/Xray/NeutralXrayGeometry.h"

using namespace norlo;
using NeutralG = NeutralXrayGeometry;

namespace {
ChassisLayout layoutWithTop(double top) {
    ChassisLayout l = ChassisLayout::neutral(1);
    // A fan's top edge is its centre less its radius, so this puts the edge exactly at the given
    // height.
    l.seats[0].center.y = top + l.seats[0].radius;
    return l;
}
} // namespace

TEST(NeutralXrayGeometryTest, DeckPerFanCount) {
    const double expected[] = {384, 384, 187, 384, 348, 336, 336, 336};
    for (int fans = 0; fans < 8; ++fans) {
        EXPECT_NEAR(NeutralG::deck(ChassisLayout::neutral(fans)), expected[fans], 1e-9) << fans << " fans";
    }
}

TEST(NeutralXrayGeometryTest, CoolerPerFanCount) {
    // No fans: a spreader instead, four narrow chips.
    EXPECT_EQ(NeutralG::cooler(ChassisLayout::neutral(0)), std::nullopt);
    EXPECT_EQ(NeutralG::chips(ChassisLayout::neutral(0)), (NeutralG::Chips{{312, 364, 596, 648}, 40}));

    // One fan: the two gaps tie at 298 from the centre, the left one wins.
    auto one = NeutralG::cooler(ChassisLayout::neutral(1));
    ASSERT_TRUE(one);
    EXPECT_EQ(NeutralG::gaps(ChassisLayout::neutral(1)), (std::vector<NeutralG::Gap>{{40, 364}, {636, 960}}));
    // The anchor is the middle of the chosen gap: (40 + 364) / 2 = 202. The pipes end 9 to either
    // side of it, at 193 and 211.
    EXPECT_DOUBLE_EQ(one->anchor, 202);
    EXPECT_EQ(one->stack, QRectF(158, 74, 474, 20));
    EXPECT_FALSE(one->uPipe);
    auto [left, right] = NeutralG::twinPipes(*one, NeutralG::deck(ChassisLayout::neutral(1)));
    // The pipes start 76 to either side of the centre, 28 below the deck: 384 + 28 = 412.
    EXPECT_EQ(left.elementAt(0), QPointF(424, 412));
    EXPECT_EQ(left.currentPosition(), QPointF(193, 90));
    EXPECT_EQ(right.elementAt(0), QPointF(576, 412));
    EXPECT_EQ(right.currentPosition(), QPointF(211, 90));
    EXPECT_EQ(NeutralG::chips(ChassisLayout::neutral(1)).width, 40);

    // Two fans: one gap in the middle, a U pipe, two wide chips.
    const auto twoLayout = ChassisLayout::neutral(2);
    auto two = NeutralG::cooler(twoLayout);
    ASSERT_TRUE(two);
    EXPECT_EQ(two->gap, (NeutralG::Gap{328, 672}));
    EXPECT_DOUBLE_EQ(two->anchor, 500);
    EXPECT_EQ(two->stack, QRectF(60, 74, 880, 20));
    EXPECT_TRUE(two->uPipe);
    QPainterPath u = NeutralG::uPipe(*two, NeutralG::deck(twoLayout));
    EXPECT_EQ(u.elementAt(0), QPointF(336, 92));
    EXPECT_EQ(u.currentPosition(), QPointF(664, 92));
    // The U's lowest point lies 4 above the deck, which is at 187 with two fans.
    EXPECT_NEAR(u.boundingRect().bottom(), 183, 1e-9);
    EXPECT_EQ(NeutralG::chips(twoLayout), (NeutralG::Chips{{350, 606}, 44}));

    // Three fans: the gaps either side of the middle fan tie; the left one wins.
    auto three = NeutralG::cooler(ChassisLayout::neutral(3));
    ASSERT_TRUE(three);
    EXPECT_NEAR(three->anchor, 344.33, 0.01);
    EXPECT_NEAR(three->stack.top(), 74, 1e-9);
    EXPECT_NEAR(three->stack.height(), 23.33, 0.01);
    EXPECT_FALSE(three->uPipe);

    // Four fans: the middle of three gaps.
    auto four = NeutralG::cooler(ChassisLayout::neutral(4));
    ASSERT_TRUE(four);
    EXPECT_EQ(four->gap, (NeutralG::Gap{480, 520}));
    EXPECT_EQ(four->stack, QRectF(60, 74, 880, 60));
    EXPECT_FALSE(four->uPipe);
}

TEST(NeutralXrayGeometryTest, StackHeightFollowsTheHighestFan) {
    // The stack ends 10 above the highest fan, is at most 60 high and starts no higher than 74. A
    // fan top at 120 leaves 120 - 10 - 74 = 36. At 102 the remaining 18 is just enough; at 101.9
    // it isn't, and the cooler is dropped.
    struct Case {
        double top;
        std::optional<double> height, stackTop;
    } cases[] = {
        {144, 60, 74},
        {200, 60, 130},
        {120, 36, 74},
        {102, 18, 74},
        {101.9, std::nullopt, std::nullopt},
        {20, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        auto cooler = NeutralG::cooler(layoutWithTop(c.top));
        // Both must agree on presence before the values are read, as the expected height is
        // dereferenced below.
        ASSERT_EQ(cooler.has_value(), c.height.has_value()) << c.top;
        if (cooler) {
            EXPECT_NEAR(cooler->stack.height(), *c.height, 1e-9) << c.top;
            EXPECT_NEAR(cooler->stack.top(), *c.stackTop, 1e-9) << c.top;
        }
    }
}

TEST(NeutralXrayGeometryTest, GlowAndMemory) {
    struct Case {
        double t, a, b, glow;
    } cases[] = {
        {20, 0.38, 0.30, 0.30},         {45, 0.38, 0.30, 0.30},         {90, 0.38, 0.30, 0.68},
        {120, 0.38, 0.30, 0.68},        {67.5, 0.38, 0.30, 0.49},       {NAN, 0.38, 0.30, 0.30},
        {34.6 + 10.4, 0.3, 0.24, 0.24}, {79.6 + 10.4, 0.3, 0.24, 0.54},
    };
    for (const auto& c : cases) {
        // The second argument is the rise and the third the floor: 67.5 is halfway from 45 to 90,
        // so 0.30 + 0.38 / 2 = 0.49. A NaN reading falls back to the floor.
        EXPECT_NEAR(NeutralG::glow(c.t, c.a, c.b), c.glow, 1e-9) << c.t;
    }
    EXPECT_NEAR(NeutralG::memoryTemperature(18), 50.2, 1e-9);
}
