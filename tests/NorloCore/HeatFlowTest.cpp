/*
 * Checks the arithmetic that turns fan speeds and temperatures into watts, ribbon widths and the
 * positions of stacked boxes. The functions are called without an object, so each expectation
 * stands alone. On a grid with a real speed range, HeatFlow::equilibriumTemp runs on past the
 * ends, while Sankey::fanHeat stops at them.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "NorloCore/HeatFlow.h"
#include "NorloCore/Sankey.h"
#include "support/Numbers.h"

using namespace norlo;

namespace {

using test::inf;
using test::nan;
const FanGrid heatFlowGrid{30, 100, 6200, 1200};

TEST(HeatFlowTest, Estimates) {
    EXPECT_DOUBLE_EQ(HeatFlow::watts(62), 18);
    // Each degree away from 62 is worth 0.42 W: 18 + 23 x 0.42 = 27.66. At 19 degrees this falls
    // to -0.06.
    EXPECT_NEAR(HeatFlow::watts(85), 27.66, 1e-9);
    EXPECT_NEAR(HeatFlow::watts(40), 8.76, 1e-9);
    EXPECT_LT(HeatFlow::watts(19), 0); // not clamped
    EXPECT_DOUBLE_EQ(HeatFlow::equilibriumTemp(3700, heatFlowGrid), 75);
    EXPECT_DOUBLE_EQ(HeatFlow::equilibriumTemp(1200, heatFlowGrid), 88);
    EXPECT_DOUBLE_EQ(HeatFlow::equilibriumTemp(6200, heatFlowGrid), 62);
    EXPECT_GT(HeatFlow::equilibriumTemp(0, heatFlowGrid), 88); // not clamped
    EXPECT_DOUBLE_EQ(HeatFlow::ribbonHalfWidth(0, heatFlowGrid), 8);
    EXPECT_DOUBLE_EQ(HeatFlow::ribbonHalfWidth(6200, heatFlowGrid), 54);
}

TEST(HeatFlowTest, Lag) {
    // A step covers a third of the distance per unit of time, at most all of it: 60 + 20 x 1/3 =
    // 66.67. An unusable time or target keeps the old value, and a NaN old value takes the target.
    EXPECT_NEAR(HeatFlow::laggedTemp(60, 80, 1), 66.67, 0.005);
    EXPECT_EQ(HeatFlow::laggedTemp(60, 80, 3), 80);
    EXPECT_EQ(HeatFlow::laggedTemp(60, 80, 10), 80);
    EXPECT_EQ(HeatFlow::laggedTemp(60, 80, 0), 60);
    EXPECT_EQ(HeatFlow::laggedTemp(60, 80, nan), 60);
    EXPECT_EQ(HeatFlow::laggedTemp(60, 80, -1), 60);
    EXPECT_EQ(HeatFlow::laggedTemp(60, nan, 1), 60);
    EXPECT_EQ(HeatFlow::laggedTemp(nan, 80, 1), 80);
}

TEST(HeatFlowTest, GridWithoutARangeStaysFinite) {
    const FanGrid flat{30, 100, 3000, 3000};
    // Without a range there is nothing to interpolate: 3000 takes the full-speed value and 2000,
    // below it, the low-speed one.
    EXPECT_EQ(HeatFlow::equilibriumTemp(3000, flat), 62);
    EXPECT_EQ(HeatFlow::equilibriumTemp(2000, flat), 88);
    const FanGrid none{30, 100, 0, 0};
    EXPECT_EQ(HeatFlow::ribbonHalfWidth(0, none), 8);
    EXPECT_EQ(HeatFlow::ribbonHalfWidth(inf, heatFlowGrid), 8);
}

TEST(SankeyTest, FanHeat) {
    struct Case {
        double rpm, watts;
    } cases[] = {{1200, 8}, {3700, 17}, {6200, 26}, {9000, 26}, {500, 8}, {nan, 8}};
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(Sankey::fanHeat(c.rpm, heatFlowGrid), c.watts) << c.rpm;
    }
}

TEST(SankeyTest, Apportioned) {
    using A = Sankey::Apportioned;
    // 5 of the 30 are set aside as passive, leaving 25 for fans that ask for 40, so each 20
    // becomes 20 x 25 / 40 = 12.5. In the next case 15 fits, and passive takes the other 15.
    EXPECT_EQ(Sankey::apportioned({20, 20}, 30, 5), (A{{12.5, 12.5}, 5}));
    EXPECT_EQ(Sankey::apportioned({10, 5}, 30, 5), (A{{10, 5}, 15}));
    EXPECT_EQ(Sankey::apportioned({}, 30, 5), (A{{}, 30}));
    EXPECT_EQ(Sankey::apportioned({}, 3, 5), (A{{}, 5}));
    EXPECT_EQ(Sankey::apportioned({nan, 10}, 30, 5), (A{{0, 10}, 20}));
    EXPECT_EQ(Sankey::apportioned({10}, nan, 5).passive, 5);
}

TEST(SankeyTest, StackedBands) {
    using B = Sankey::Band;
    auto bands = Sankey::stackedBands({10, 20}, 0, 0, 4);
    // The gap of 4 enters only the first pair of edges, 14 to 34; the second pair is stacked
    // without it, 10 to 30.
    EXPECT_EQ(bands, (std::vector<B>{{0, 10, 0, 10}, {14, 34, 10, 30}}));
    EXPECT_EQ(bands[1].gappedCenter(), 24);
    EXPECT_EQ(bands[1].contiguousCenter(), 20);
    EXPECT_EQ(bands[1].height(), 20);
    EXPECT_TRUE(Sankey::stackedBands({}, 0, 0, 4).empty());
}

TEST(SankeyTest, BoxTops) {
    using Box = Sankey::Box;
    // Heights below 10 are raised to 10, so the first top is 10 - 5 = 5. The second would sit at 7
    // but has to wait until 5 + 10 + 2 = 17.
    EXPECT_EQ(Sankey::boxTops({10, 12}, {8, 8}, 10, 2, 100), (std::vector<Box>{{5, 10}, {17, 10}}));
    // The column would end at 27, 7 beyond the limit of 20, but it can rise only 5 before its top
    // reaches 0.
    EXPECT_EQ(Sankey::boxTops({10, 12}, {8, 8}, 10, 2, 20), (std::vector<Box>{{0, 10}, {12, 10}}));
    // A first box already above the top edge moves the column down until it starts at 0.
    EXPECT_EQ(Sankey::boxTops({2, 30}, {10, 10}, 4, 2, 20), (std::vector<Box>{{0, 10}, {28, 10}}));
    // Tall boxes keep their height; room to spare moves nothing.
    EXPECT_EQ(Sankey::boxTops({50}, {30}, 10, 2, 100), (std::vector<Box>{{35, 30}}));
    EXPECT_TRUE(Sankey::boxTops({}, {}, 10, 2, 100).empty());
    // Lists of different lengths: only the pairs are placed.
    EXPECT_EQ(Sankey::boxTops({10, 40, 70}, {8}, 10, 2, 100).size(), 1u);
}

} // namespace
