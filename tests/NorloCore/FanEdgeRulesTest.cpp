/*
 * Pins the edge cases of four fan rules: watching a fan that should start turning, releasing or
 * commanding it, turning a slider fraction into a speed, and deciding at which temperature to
 * revert. The SpinUp and FanHandoff tests call one object repeatedly, so a step depends on the
 * state the earlier ones left and their order matters. ConstantControl and SafetyRule are called
 * without an object, so their table rows are independent.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "NorloCore/ConstantControl.h"
#include "NorloCore/FanHandoff.h"
#include "NorloCore/SafetyRule.h"
#include "NorloCore/SpinUp.h"
#include "support/Numbers.h"

using namespace norlo;

namespace {

using test::inf;
using test::nan;

TEST(SpinUpTest, WatchGivesUpAndIsTrustedAgainOnceTurning) {
    SpinUp spin;
    EXPECT_FALSE(spin.isPending());
    spin.expect(0, 0.0, 100);
    EXPECT_TRUE(spin.isPending(0));
    EXPECT_EQ(spin.since().at(0), 100);
    // 250 does not count as turning, and only 20 of the 30 units of patience have passed since
    // 100, so the watch goes on.
    spin.observe({{0, 250}}, 120);
    EXPECT_TRUE(spin.isPending(0));
    spin.observe({{0, 250}}, 130); // exactly the patience: gives up
    EXPECT_FALSE(spin.isPending());
    spin.expect(0, 0.0, 140); // given up: not watched again
    EXPECT_FALSE(spin.isPending(0));
    spin.observe({{0, 300}}, 200); // seen turning: trusted again
    spin.expect(0, 0.0, 210);
    EXPECT_TRUE(spin.isPending(0));
    spin.observe({{0, 300}}, 211);
    EXPECT_FALSE(spin.isPending(0));
}

TEST(SpinUpTest, OnlyStandingFansWithAReadingAreWatched) {
    SpinUp spin;
    spin.expect(0, std::nullopt, 0);
    spin.expect(1, 300.0, 0);
    spin.expect(2, nan, 0);
    spin.expect(3, 0.0, nan); // a watch that could never run out would stall the lease countdown
    spin.expect(4, 0.0, inf);
    EXPECT_FALSE(spin.isPending());
    // 299 still counts as standing while the 300 above does not, so the limit of 300 belongs to
    // the turning side.
    spin.expect(5, 299.0, 10);
    spin.expect(5, 0.0, 20); // already watched: keeps its start
    EXPECT_EQ(spin.since().at(5), 10);
}

TEST(SpinUpTest, ClearKeepsGivenUpAndReleaseForgets) {
    SpinUp spin;
    spin.expect(1, 0.0, 0);
    spin.expect(2, 0.0, 20);
    spin.observe({}, 30); // fan 1 gives up, fan 2 still watched
    EXPECT_FALSE(spin.isPending(1));
    EXPECT_TRUE(spin.isPending(2));
    spin.clear();
    EXPECT_FALSE(spin.isPending());
    spin.expect(1, 0.0, 40);
    EXPECT_FALSE(spin.isPending(1));
    spin.release(1);
    spin.expect(1, 0.0, 41);
    EXPECT_TRUE(spin.isPending(1));
    SpinUp other;
    other.expect(1, 0.0, 41);
    // Fan 2 went with clear() and fan 1 was released, so equality with a new object shows that no
    // trace of the earlier give-up remains.
    EXPECT_EQ(spin, other);
    // A time that is not finite never gives a watch up by mistake.
    spin.observe({{1, nan}}, nan);
    EXPECT_TRUE(spin.isPending(1));
}

TEST(FanHandoffTest, ReleaseAndRetakeThresholds) {
    using D = FanHandoff::Decision;
    FanHandoff handoff;
    struct Step {
        double ask;
        D decision;
    } steps[] = {
        {1100, D::release()},     {1250, D::release()},     {1299, D::release()}, {1300, D::command(1300)},
        {1250, D::command(1250)}, {1200, D::command(1200)}, {1100, D::release()}, {7000, D::command(6000)},
    };
    // Below the minimum of 1200 the fan is released, and it is taken back only from 1300 on. That
    // is why 1250 gives a release after 1100 but a command after 1300. The last ask is cut to
    // 6000.
    for (const auto& s : steps) {
        EXPECT_EQ(handoff.decide(s.ask, 1200, 6000), s.decision) << s.ask;
        EXPECT_EQ(handoff.released, s.decision.isRelease()) << s.ask;
    }
    FanHandoff fresh;
    EXPECT_EQ(fresh.decide(1200, 1200, 6000), D::command(1200));
}

TEST(FanHandoffTest, CrossedLimitsGiveTheMaximum) {
    FanHandoff handoff;
    // The maximum is applied last, so 1500 wins over the higher minimum.
    EXPECT_EQ(handoff.decide(3000, 2000, 1500), FanHandoff::Decision::command(1500));
}

TEST(FanHandoffTest, NonFiniteAsksNeverCommandANonFiniteSpeed) {
    using D = FanHandoff::Decision;
    FanHandoff handoff;
    EXPECT_EQ(handoff.decide(nan, 1200, 6000), D::release());
    EXPECT_TRUE(handoff.released);
    EXPECT_EQ(handoff.decide(1250, 1200, 6000), D::release()); // the band still holds it back
    EXPECT_EQ(handoff.decide(inf, 1200, 6000), D::command(6000));
    EXPECT_EQ(handoff.decide(-inf, 1200, 6000), D::release());
    FanHandoff commanded;
    EXPECT_EQ(commanded.decide(3000, nan, 6000), D::release());
    EXPECT_EQ(commanded.decide(3000, 1200, inf), D::release());
    EXPECT_EQ(D::release(), (D{D::Kind::release, 5}));
    EXPECT_NE(D::command(1), D::command(2));
}

TEST(ConstantControlTest, SliderFractionToTarget) {
    struct Case {
        double fraction;
        double rpm;
    } cases[] = {{0, 1200},     {-0.5, 1200}, {0.5, 3700}, {0.999, 6200}, {1.7, 6200}, {0.1, 1700},
                 {0.105, 1720}, {1, 6200},    {nan, 1200}, {-inf, 1200},  {inf, 6200}, {0.997, 6180}};
    // 0.105 gives 1200 + 0.105 x 5000 = 1725, which snaps to the nearest 20 RPM step, 1720; 0.999
    // gives 6195 and so 6200. NaN counts as the minimum.
    for (const auto& c : cases) {
        EXPECT_EQ(ConstantControl::target(c.fraction, 1200, 6200), c.rpm) << c.fraction;
    }
    for (double f : {-1.0, 0.0, 0.3, 1.0, 2.0}) {
        EXPECT_EQ(ConstantControl::target(f, 3000, 3000), 3000);
        // With crossed limits the minimum wins here, unlike in FanHandoff::decide, which gives the
        // maximum.
        EXPECT_EQ(ConstantControl::target(f, 4000, 3000), 4000);
    }
    // Just above a minimum that is off the 20-RPM grid, the step below is raised to the minimum.
    EXPECT_EQ(ConstantControl::target(0.0002, 1205, 6205), 1205);
}

TEST(ConstantControlTest, GridMapsBothWays) {
    // The upper speed comes before the lower one, the reverse of target(fraction, min, max).
    const FanGrid grid{30, 100, 6200, 1200};
    EXPECT_EQ(ConstantControl::target(0.5, grid), 3700);
    struct Case {
        double rpm;
        double fraction;
    } cases[] = {{3700, 0.5}, {1000, 0}, {7000, 1}, {1200, 0}, {6200, 1}, {nan, 0}, {inf, 1}, {-inf, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(ConstantControl::fraction(c.rpm, grid), c.fraction) << c.rpm;
    }
    // A grid without a range still gives a fraction between 0 and 1.
    const FanGrid flat{30, 100, 3000, 3000};
    // The range is 0 here, and a plain (3000 - 3000) / 0 would be NaN.
    EXPECT_EQ(ConstantControl::fraction(3000, flat), 0);
    EXPECT_EQ(ConstantControl::fraction(3500, flat), 1);
    EXPECT_EQ(ConstantControl::target(0.7, flat), 3000);
}

TEST(SafetyRuleTest, DecisionAtAndAroundTheLimits) {
    struct Case {
        double temp;
        bool cutoff;
        bool revert;
    } cases[] = {{94.9, true, false}, {95, true, true},   {97, false, false}, {97.99, false, false},
                 {98, false, true},   {120, true, true},  {nan, true, false}, {nan, false, false},
                 {inf, false, true},  {-inf, true, false}};
    // The flag lowers the limit from 98 to 95, and the limit itself already reverts. NaN does not
    // revert under either limit, while plus infinity does.
    for (const auto& c : cases) {
        EXPECT_EQ(SafetyRule::shouldRevert(c.temp, c.cutoff), c.revert) << c.temp << " cutoff " << c.cutoff;
    }
    EXPECT_EQ(SafetyRule::revertThreshold(true), 95);
    EXPECT_EQ(SafetyRule::revertThreshold(false), 98);
}

} // namespace
