/*
 * Checks the value range a sparkline is drawn over, from given bounds or from the samples.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "Norlo/GUI/Kit/Sparkline.h"

using namespace norlo;

namespace {

TEST(SparklineRangeTest, GivenBoundsElseTheSamplesOwnNeverEmpty) {
    EXPECT_EQ(SparklineRange::of({}, std::nullopt, std::nullopt), (SparklineRange{0, 1}));
    EXPECT_EQ(SparklineRange::of({40, 44, 42}, std::nullopt, std::nullopt), (SparklineRange{40, 44}));
    // Given bounds win over the samples' own 40 to 44.
    EXPECT_EQ(SparklineRange::of({40, 44}, 30.0, 50.0), (SparklineRange{30, 50}));
    // Equal samples would give a range of zero height, so the top is raised by 0.001.
    auto flat = SparklineRange::of(std::vector<double>(14, 55), std::nullopt, std::nullopt);
    EXPECT_EQ(flat.lo, 55);
    EXPECT_NEAR(flat.hi, 55.001, 1e-9);
    // A bad sample does not poison the range.
    EXPECT_EQ(SparklineRange::of({40, NAN, 44}, std::nullopt, std::nullopt), (SparklineRange{40, 44}));
}

} // namespace
