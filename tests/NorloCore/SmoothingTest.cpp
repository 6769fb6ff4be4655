#include <cmath>
#include <limits>
#include <numbers>

#include <gtest/gtest.h>

#include "NorloCore/ReadingDebouncer.h"
#include "NorloCore/SensorAverage.h"
#include "NorloCore/Spring.h"
#include "support/Numbers.h"

using namespace norlo;

namespace {

using test::inf;
using test::nan;

TEST(SensorAverageTest, WindowKeepsSamplesExactlyItsLengthOld) {
    SensorAverage avg(10);
    EXPECT_EQ(avg.value(), std::nullopt);
    struct Step {
        double time, value, mean;
    } steps[] = {{0, 50, 50}, {5, 60, 55}, {10, 70, 60}, {10.5, 80, 70}, {20, 40, 190.0 / 3}};
    for (const auto& s : steps) {
        EXPECT_DOUBLE_EQ(avg.add(s.value, s.time), s.mean) << s.time;
        EXPECT_DOUBLE_EQ(*avg.value(), s.mean);
    }
    avg.reset();
    EXPECT_EQ(avg.value(), std::nullopt);
}

TEST(SensorAverageTest, NegativeWindowGivesTheValueJustAdded) {
    SensorAverage avg(-1);
    EXPECT_EQ(avg.add(42, 0), 42);
    EXPECT_EQ(avg.value(), std::nullopt);
}

TEST(SensorAverageTest, NonFiniteReadingsDoNotSpoilTheMean) {
    SensorAverage avg(10);
    EXPECT_TRUE(std::isnan(avg.add(nan, 0))); // nothing to average yet: the caller holds
    EXPECT_EQ(avg.value(), std::nullopt);
    avg.add(60, 1);
    EXPECT_EQ(avg.add(nan, 2), 60);
    EXPECT_EQ(avg.add(inf, 3), 60);
    EXPECT_EQ(avg.add(80, 4), 70);
    EXPECT_EQ(avg.add(90, nan), 70); // a broken clock neither adds nor prunes
    // A missed reading still ages the window.
    EXPECT_EQ(avg.add(nan, 13.5), 80);
    EXPECT_TRUE(std::isnan(avg.add(nan, 30)));
    EXPECT_EQ(avg.value(), std::nullopt);
}

TEST(ReadingDebouncerTest, SettledValues) {
    struct Case {
        std::vector<double> readings;
        std::vector<double> shown;
    } cases[] = {
        {{1220, 1240, 1260}, {1200, 1200, 1240}}, // the mean of three is exactly one deadband away
        {{1400}, {1400}},                         // a jump of 200 >= 160 shows at once
        {{1230, 1170, 1230, 1170, 1210}, {1200, 1200, 1200, 1200, 1200}}, // wobble inside one deadband
        {{1400, 1380, 1420}, {1400, 1400, 1400}}, // after a jump the window starts afresh
        {{1100, 1100}, {1100, 1100}},             // below the jump size, but the mean is 100 away
    };
    for (const auto& c : cases) {
        ReadingDebouncer d(1200, 5, 40);
        for (size_t i = 0; i < c.readings.size(); ++i) {
            EXPECT_EQ(d.add(c.readings[i]), c.shown[i])
                << "reading " << i << " of case starting " << c.readings[0];
        }
    }
}

TEST(ReadingDebouncerTest, OldestReadingsLeaveTheWindow) {
    ReadingDebouncer d(1000, 2, 10);
    EXPECT_EQ(d.add(1005), 1000);
    EXPECT_EQ(d.add(1025), 1015);
    EXPECT_EQ(d.add(1025), 1025); // with 1005 still inside, the mean would stay within the deadband
}

TEST(ReadingDebouncerTest, WindowSizeBelowOneIsOne) {
    for (int size : {0, -3, 1}) {
        ReadingDebouncer d(1000, size, 10);
        EXPECT_EQ(d.windowSize, 1);
        EXPECT_EQ(d.add(1015), 1015) << size; // a window of one follows every reading a deadband away
        EXPECT_EQ(d.add(1020), 1015) << size;
    }
}

TEST(ReadingDebouncerTest, NonFiniteReadingsAreIgnored) {
    ReadingDebouncer d(1200, 5, 40);
    EXPECT_EQ(d.add(nan), 1200);
    EXPECT_EQ(d.add(inf), 1200);
    EXPECT_EQ(d.add(-inf), 1200);
    // The window was not filled with NaN: ordinary readings still move the value.
    EXPECT_EQ(d.add(1240), 1240);

    // Started without a reading, the first real one is taken.
    ReadingDebouncer unknown(nan, 5, 40);
    EXPECT_EQ(unknown.add(1830), 1830);
    EXPECT_EQ(unknown.add(1850), 1830);
}

TEST(SpringTest, ZeroStepChangesNothing) {
    Spring s{0, 0};
    EXPECT_EQ(s.step(1, 0, 0.5, 1), 0);
    EXPECT_EQ(s, (Spring{0, 0}));
}

TEST(SpringTest, CriticallyDampedStepResponse) {
    // Display spring: response 0.5 s, critically damped, 0.1 s frames.
    Spring s{0, 0};
    double previous = 0;
    int frames = 0;
    while (!(s.value == 1 && s.velocity == 0) && frames < 1000) {
        double v = s.step(1, 0.1, 0.5, 1);
        EXPECT_GE(v, previous - 1e-12) << "frame " << frames; // no overshoot: monotone approach
        EXPECT_LE(v, 1.0);
        previous = v;
        ++frames;
    }
    EXPECT_EQ(s.value, 1);
    EXPECT_EQ(s.velocity, 0);
    EXPECT_LT(frames, 40);
    // After one response period a critically damped spring has covered most of the way.
    Spring t{0, 0};
    for (int i = 0; i < 5; ++i) {
        t.step(1, 0.1, 0.5, 1);
    }
    EXPECT_GT(t.value, 0.9);
    EXPECT_LT(t.value, 1);
}

// The command spring of light smoothing (response 4 s, critically damped) stepped once a second from
// 0 toward 1 follows the exact solution 1 - (1 + wt) e^(-wt) with w = 2 pi / response.
TEST(SpringTest, StepResponseFollowsTheCriticallyDampedSolution) {
    const double w = 2 * std::numbers::pi / 4;
    Spring s{0, 0};
    for (int t = 1; t <= 10; ++t) {
        double exact = 1 - (1 + w * t) * std::exp(-w * t);
        EXPECT_NEAR(s.step(1, 1, 4, 1), exact, 0.005) << "after " << t << " s";
    }
}

TEST(SpringTest, UnderdampedOvershootsAndLongerResponseIsSlower) {
    Spring bouncy{0, 0};
    double peak = 0;
    for (int i = 0; i < 50; ++i) {
        peak = std::max(peak, bouncy.step(100, 0.1, 1, 0.3));
    }
    EXPECT_GT(peak, 100);
    Spring quick{1200, 0};
    Spring slow{1200, 0};
    quick.step(3000, 1, 4, 1);
    slow.step(3000, 1, 8, 1);
    EXPECT_GT(quick.value, slow.value);
    EXPECT_GT(slow.value, 1200);
}

TEST(SpringTest, SubStepsAreAtMostEightMilliseconds) {
    // One step of 1 s must equal 125 steps of 8 ms.
    Spring once{0, 0};
    Spring many{0, 0};
    once.step(1000, 1, 4, 1);
    for (int i = 0; i < 125; ++i) {
        many.step(1000, 0.008, 4, 1);
    }
    EXPECT_NEAR(once.value, many.value, 1e-9);
    EXPECT_NEAR(once.velocity, many.velocity, 1e-9);
}

TEST(SpringTest, NonFiniteInputsHoldOrSettle) {
    Spring s{1500, 20};
    EXPECT_EQ(s.step(nan, 0.1, 1, 1), 1500);
    EXPECT_EQ(s.step(inf, 0.1, 1, 1), 1500);
    EXPECT_EQ(s.step(2000, nan, 1, 1), 1500);
    EXPECT_EQ(s.step(2000, -1, 1, 1), 1500);
    EXPECT_EQ(s.step(2000, inf, 1, 1), 1500);
    EXPECT_EQ(s.step(2000, 0.1, 1, nan), 1500);
    EXPECT_EQ(s, (Spring{1500, 20}));
    // No response time means no easing.
    EXPECT_EQ(s.step(2000, 0.1, 0, 1), 2000);
    EXPECT_EQ(s.velocity, 0);
    // A spring that lost its value finds the target again.
    Spring lost{nan, 0};
    EXPECT_EQ(lost.step(1800, 0.1, 1, 1), 1800);
    // A response far below one sub-step would blow up; the value stays finite.
    Spring stiff{0, 0};
    for (int i = 0; i < 100; ++i) {
        EXPECT_TRUE(std::isfinite(stiff.step(1, 1, 1e-9, 1)));
    }
    // A huge step is bounded in work and stays finite.
    Spring far{0, 0};
    EXPECT_TRUE(std::isfinite(far.step(1, 1e12, 4, 1)));
    EXPECT_EQ(far.value, 1);
}

} // namespace
