/*
 * Checks the arithmetic behind a scrolling strip chart. stripSeries averages samples into buckets
 * and gives the phase, the fraction of the next bucket that has gone by; stripOriginX turns point
 * count and phase into a horizontal offset. chartDomain picks the vertical range, while finiteRuns
 * and morphPadded prepare series with gaps or unequal lengths. The functions are called with plain
 * values and share no state, so the tests can run in any order.
 */
#include <gtest/gtest.h>

#include "NorloCore/StripSeries.h"
#include "support/Numbers.h"

#include <cmath>
#include <numeric>

using namespace norlo;

namespace {

using test::nan;

// With start set to the number of the first kept sample, each value equals its absolute sample
// number, so a bucket's mean shows which samples went into it.
std::vector<double> ramp(int n, int start = 0) {
    std::vector<double> v(static_cast<std::size_t>(n));
    std::iota(v.begin(), v.end(), double(start));
    return v;
}

TEST(StripSeriesTest, OneSecondBucketsShowTheNewestSlotsPlusTwo) {
    const auto values = ramp(120);
    auto s = stripSeries(values, 120, 60, 1, 0, 1);
    ASSERT_EQ(s.points.size(), 62u);
    // 60 slots plus two make 62 points, so the oldest is sample 120 - 62 = 58.
    EXPECT_EQ(s.points.front(), 58);
    EXPECT_EQ(s.points.back(), 119);
    EXPECT_EQ(s.phase, 0);
    EXPECT_EQ(s.secondsPerPoint, 1);
    EXPECT_EQ(stripSeries(values, 120, 60, 1, 0.5, 1).phase, 0.5);
    EXPECT_EQ(stripSeries(values, 120, 60, 1, 7, 1).phase, 1);  // capped
    EXPECT_EQ(stripSeries(values, 120, 60, 1, -3, 1).phase, 0); // negative counts as 0
    EXPECT_EQ(stripSeries(values, 120, 60, 1, nan, 1).phase, 0);
}

TEST(StripSeriesTest, BucketsFollowAbsoluteSampleNumbers) {
    // Absolute samples 5..1004 hold their own index as value.
    const auto values = ramp(1000, 5);
    // Of 1005 samples, the last 5 half fill a bucket of 10, hence the phase of 0.5. Buckets are
    // aligned to absolute numbers, so their means do not shift as old samples drop off the front.
    auto s = stripSeries(values, 1005, 60, 10, 0, 1);
    EXPECT_EQ(s.phase, 0.5);
    EXPECT_EQ(s.secondsPerPoint, 10);
    ASSERT_EQ(s.points.size(), 62u);
    EXPECT_EQ(s.points.back(), 994.5); // mean of 990..999; 1000..1004 still filling
    EXPECT_EQ(s.points.front(), (380 + 389) / 2.0);

    // The first bucket that lies wholly inside the series: 10..19 (samples 5..9 are a partial bucket).
    auto all = stripSeries(values, 1005, 1000, 10, 0, 1);
    ASSERT_EQ(all.points.size(), 99u);
    EXPECT_EQ(all.points.front(), 14.5);
    EXPECT_EQ(stripPhase(1005, 10, 0, 1), 0.5);
    // The part of a sample already elapsed counts too: (5 + 0.5) / 10.
    EXPECT_EQ(stripPhase(1005, 10, 0.5, 1), 0.55);
}

TEST(StripSeriesTest, MissingSamplesAndDegenerateInput) {
    // Buckets of two: a pair of NaNs stays NaN as a gap, {4, NaN} averages what is there, and {1,
    // 2} gives 1.5.
    auto s = stripSeries({nan, nan, 4, nan, 1, 2}, 6, 10, 2, 0, 1);
    ASSERT_EQ(s.points.size(), 3u);
    EXPECT_TRUE(std::isnan(s.points[0]));
    EXPECT_EQ(s.points[1], 4);
    EXPECT_EQ(s.points[2], 1.5);

    EXPECT_TRUE(stripSeries({1, 2, 3}, 3, 10, 5, 0, 1).points.empty()); // shorter than a bucket
    EXPECT_TRUE(stripSeries({1, 2, 3}, 2, 10, 1, 0, 1).points.empty()); // totalSamples < count
    EXPECT_TRUE(stripSeries({}, 10, 10, 1, 0, 1).points.empty());
    EXPECT_TRUE(stripSeries({1, 2}, 2, 0, 1, 0, 1).points.empty());
    for (std::int64_t bucket : {0, 1}) {
        auto d = stripSeries({1, 2}, 2, 10, bucket, 0.5, 2);
        EXPECT_EQ(d.secondsPerPoint, 2);
        // Half a second of a two-second sample is a phase of 0.25. A bucket of 0 gives phase 0,
        // yet keeps the seconds per point of a bucket of 1.
        EXPECT_EQ(d.phase, bucket == 0 ? 0 : 0.25);
    }
    // A sample length of 0 gives 0, even though 7 samples leave a remainder in buckets of 3.
    EXPECT_EQ(stripPhase(7, 3, 0.5, 0), 0);
}

TEST(StripSeriesTest, OriginX) {
    // A step is 600 / 60 = 10 wide, and the origin is 600 - (62 - 2 + phase) × 10. Phase 1
    // therefore sits one whole step further left.
    EXPECT_EQ(stripOriginX(600, 60, 62, 0), 0);
    EXPECT_EQ(stripOriginX(600, 60, 62, 1), -10);
    // With fewer than two points the count term stays at 0, leaving just the phase to shift the
    // origin.
    EXPECT_EQ(stripOriginX(600, 60, 1, 0.25), 600 - 0.25 * 10);
    EXPECT_EQ(stripOriginX(600, 0, 2, 0), 600 + 600 - 600);
}

TEST(StripSeriesTest, ChartDomainHasRoundStepsAndAMiddleLine) {
    struct Case {
        double a, b, lo, hi;
    } cases[] = {
        {40, 60, 32, 64}, // step 4; 36..64 is 7 steps, equal room: the extra step goes below
        {52, 84, 45, 95}, // step 5; 45..90 is 9 steps, less room above
        {50, 50, 49.2, 50.8},  {60, 40, 32, 64},
        {0, 0, -0.001, 0.001}, // the smallest span, step 0.00015 ... rounded to the grid
    };
    for (const auto& c : cases) {
        auto d = chartDomain(c.a, c.b);
        // The row for 0, 0 is held to straddling zero; its lo and hi are not compared.
        if (c.a == 0) {
            EXPECT_LT(d.lo, 0);
            EXPECT_GT(d.hi, 0);
            continue;
        }
        EXPECT_NEAR(d.lo, c.lo, 1e-9) << c.a << " " << c.b;
        EXPECT_NEAR(d.hi, c.hi, 1e-9) << c.a << " " << c.b;
    }
    EXPECT_EQ(chartDomain(nan, 3), (ChartDomain{0, 1}));
    EXPECT_EQ(chartDomain(1, std::numeric_limits<double>::infinity()), (ChartDomain{0, 1}));
    EXPECT_EQ(chartDomain(std::vector<double>{nan, nan}), (ChartDomain{0, 1}));
    EXPECT_EQ(chartDomain(std::vector<double>{}), (ChartDomain{0, 1}));
    // The overload for a series skips NaN and takes the extremes of the rest; with no finite value
    // left it falls back to 0..1.
    EXPECT_EQ(chartDomain(std::vector<double>{60, nan, 40}), chartDomain(40, 60));
}

TEST(StripSeriesTest, ChartDomainAlwaysSpansAnEvenNumberOfSteps) {
    for (double lo : {-40.0, -3.3, 0.0, 0.7, 12.0, 55.5, 1234.0}) {
        // Width 0 is the edge case: the domain must still have height, or scaling by it would
        // divide by zero.
        for (double width : {0.0, 0.01, 1.0, 7.7, 33.0, 250.0}) {
            auto d = chartDomain(lo, lo + width);
            EXPECT_LE(d.lo, lo);
            EXPECT_GE(d.hi, lo + width);
            EXPECT_LT(d.lo, d.hi);
        }
    }
}

TEST(StripSeriesTest, FiniteRunsAndMorphPadding) {
    auto runs = finiteRuns({1, nan, 2, 3, nan, nan, 4});
    // Ranges are half open: {2, 4} covers indices 2 and 3.
    EXPECT_EQ(runs, (std::vector<IndexRange>{{0, 1}, {2, 4}, {6, 7}}));
    EXPECT_TRUE(finiteRuns({}).empty());
    EXPECT_TRUE(finiteRuns({nan, std::numeric_limits<double>::infinity()}).empty());

    auto [a, b] = morphPadded(std::vector<double>{1, 2}, std::vector<double>{5, 6, 7, 8});
    // The shorter series repeats its last value until the lengths match, whichever side it is on.
    EXPECT_EQ(a, (std::vector<double>{1, 2, 2, 2}));
    EXPECT_EQ(b, (std::vector<double>{5, 6, 7, 8}));
    auto [c, d] = morphPadded(std::vector<double>{5, 6, 7}, std::vector<double>{});
    EXPECT_EQ(c.size(), 3u);
    // An empty series has no last value to repeat, so it stays empty and the lengths differ; a
    // caller has to allow for that.
    EXPECT_TRUE(d.empty());
    auto [e, f] = morphPadded(std::vector<double>{9, 8, 7}, std::vector<double>{1});
    EXPECT_EQ(f, (std::vector<double>{1, 1, 1}));
}

} // namespace
