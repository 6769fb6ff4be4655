/*
 * Checks how a timed override counts down, ends, is cancelled and hands over the value it must
 * give back. Each test builds a lease from a kind, a restore value and optional seconds, then
 * drives it through tick() by hand, so time is simulated and no clock is read. The restore value
 * is a plain string here. No state is shared between the tests.
 */
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "NorloCore/Lease.h"

using namespace norlo;

namespace {

using TestLease = Lease<std::string>;

// Since 0.1 has no exact binary form, 600 subtractions need not land on zero by themselves; the
// lease must still end on tick 600, not 599 or 601. The loop runs on to 700 to prove the end is
// reported once.
TEST(LeaseTest, SixtySecondsEndOnExactlyOneTick) {
    TestLease lease(LeaseKind::boost, "auto", 60.0);
    int endedOn = 0;
    int ends = 0;
    for (int i = 1; i <= 700; ++i) {
        if (lease.tick(0.1)) {
            endedOn = i;
            ++ends;
        }
    }
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(endedOn, 600);
    EXPECT_FALSE(lease.isActive());
    EXPECT_EQ(lease.remaining, 0);
    EXPECT_EQ(lease.duration, 60);
}

TEST(LeaseTest, ShortLeaseCountsDownToExactlyZero) {
    TestLease lease(LeaseKind::speed, "x", 0.25);
    EXPECT_FALSE(lease.tick(0.1));
    EXPECT_NEAR(lease.remaining, 0.15, 1e-12);
    EXPECT_FALSE(lease.tick(0.1));
    EXPECT_NEAR(lease.remaining, 0.05, 1e-12);
    // The third step is larger than the 0.05 left, so remaining must stop at 0 instead of going to
    // -0.05.
    EXPECT_TRUE(lease.tick(0.1));
    EXPECT_EQ(lease.remaining, 0);
    EXPECT_FALSE(lease.tick(0.1));
}

// Seconds of nullopt mean a hold: active with remaining and duration both 0, so isActive() cannot
// rest on remaining alone. Only cancel() ends it here.
TEST(LeaseTest, HeldLeaseNeverCountsDown) {
    TestLease lease(LeaseKind::preset, "x", std::nullopt);
    EXPECT_TRUE(lease.hold);
    EXPECT_TRUE(lease.isActive());
    EXPECT_EQ(lease.fraction(), 1);
    for (int i = 0; i < 1000; ++i) {
        EXPECT_FALSE(lease.tick(0.1));
    }
    EXPECT_EQ(lease.remaining, 0);
    EXPECT_EQ(lease.duration, 0);
    lease.cancel();
    EXPECT_FALSE(lease.isActive());
    EXPECT_FALSE(lease.hold);
}

TEST(LeaseTest, FractionAndCancel) {
    TestLease lease(LeaseKind::boost, "x", 60.0);
    for (int i = 0; i < 150; ++i) {
        lease.tick(0.1);
    }
    // 150 ticks of 0.1 use up 15 of 60 seconds, so 45 / 60 = 0.75.
    EXPECT_NEAR(lease.fraction(), 0.75, 1e-9);
    lease.cancel();
    EXPECT_EQ(lease.fraction(), 0);
    EXPECT_EQ(lease.duration, 60);
    EXPECT_FALSE(lease.tick(0.1));
}

TEST(LeaseTest, ZeroOrNegativeSecondsAreInactiveFromTheStart) {
    for (double seconds : {0.0, -5.0}) {
        TestLease lease(LeaseKind::boost, "x", seconds);
        EXPECT_FALSE(lease.isActive()) << seconds;
        EXPECT_EQ(lease.fraction(), 0) << seconds;
        EXPECT_FALSE(lease.tick(0.1)) << seconds;
        EXPECT_EQ(lease.duration, seconds);
    }
}

// A chain of replacements must give back the state from before the first lease, so restore is
// carried along while kind, hold and countdown are new.
TEST(LeaseTest, ReplacingKeepsTheFirstRestore) {
    TestLease held(LeaseKind::speed, "curve before", std::nullopt);
    TestLease boost = held.replacing(LeaseKind::boost, 60.0);
    EXPECT_EQ(boost.kind, LeaseKind::boost);
    EXPECT_FALSE(boost.hold);
    EXPECT_EQ(boost.remaining, 60);
    EXPECT_EQ(boost.duration, 60);
    EXPECT_EQ(boost.restore, "curve before");
    TestLease holdAgain = boost.replacing(LeaseKind::preset, std::nullopt);
    EXPECT_TRUE(holdAgain.hold);
    EXPECT_EQ(holdAgain.restore, "curve before");
}

TEST(LeaseTest, ReplacingRestoreKeepsTheCountdown) {
    TestLease boost(LeaseKind::boost, "old", 60.0);
    for (int i = 0; i < 180; ++i) {
        boost.tick(0.1);
    }
    double left = boost.remaining;
    EXPECT_NEAR(left, 42, 1e-9);
    TestLease swapped = boost.replacingRestore("new");
    EXPECT_EQ(swapped.restore, "new");
    EXPECT_EQ(swapped.kind, LeaseKind::boost);
    // Exact equality holds only if the countdown is copied, not worked out again.
    EXPECT_EQ(swapped.remaining, left);
    EXPECT_EQ(swapped.duration, 60);
    EXPECT_EQ(swapped.hold, false);
    EXPECT_EQ(boost.restore, "old");
}

// A step that is not a positive number would leave a NaN countdown: the lease would stop being
// active without ever reporting its end, and the boost would never be undone.
TEST(LeaseTest, BadStepsAreIgnored) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    TestLease lease(LeaseKind::boost, "x", 1.0);
    EXPECT_FALSE(lease.tick(nan));
    EXPECT_FALSE(lease.tick(-3));
    EXPECT_FALSE(lease.tick(0));
    EXPECT_EQ(lease.remaining, 1);
    EXPECT_TRUE(lease.isActive());
    // Infinity is a positive step, so unlike NaN it ends the lease.
    EXPECT_TRUE(lease.tick(std::numeric_limits<double>::infinity()));
    EXPECT_EQ(lease.remaining, 0);
}

// NaN and minus infinity give an inactive lease, while plus infinity becomes a hold.
TEST(LeaseTest, NonFiniteSecondsStayFinite) {
    const double inf = std::numeric_limits<double>::infinity();
    TestLease nanLease(LeaseKind::boost, "x", std::numeric_limits<double>::quiet_NaN());
    EXPECT_FALSE(nanLease.isActive());
    EXPECT_EQ(nanLease.remaining, 0);
    EXPECT_EQ(nanLease.fraction(), 0);
    TestLease endless(LeaseKind::boost, "x", inf);
    EXPECT_TRUE(endless.hold);
    EXPECT_EQ(endless.fraction(), 1);
    TestLease past(LeaseKind::boost, "x", -inf);
    EXPECT_FALSE(past.isActive());
    EXPECT_TRUE(std::isfinite(past.remaining));
}

TEST(LeaseTest, KindRawValues) {
    for (LeaseKind kind : allLeaseKinds()) {
        EXPECT_EQ(parseLeaseKind(toString(kind)), kind);
    }
    EXPECT_EQ(toString(LeaseKind::speed), "speed");
    EXPECT_EQ(parseLeaseKind("Boost"), std::nullopt);
    EXPECT_EQ(parseLeaseKind(""), std::nullopt);
}

} // namespace
