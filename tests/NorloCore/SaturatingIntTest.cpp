/*
 * Checks the conversion of doubles to int under a chosen rounding, where values beyond the int
 * range stop at INT_MIN or INT_MAX, and the text form built on the same rules.
 */
#include "NorloCore/SaturatingInt.h"

#include <climits>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

#include "support/Numbers.h"

namespace norlo {
namespace {

using test::inf;
using test::nan;

TEST(SaturatingIntTest, RoundsEachWayAndSaturates) {
    struct Case {
        double value;
        Rounding rounding;
        int expected;
    };
    // Halves show the difference between the two nearest modes: toNearest takes 2.5 away from zero
    // to 3, toNearestEven takes it to 2. 2147483647.9 rounded up would be one more than INT_MAX,
    // so it has to be limited before the cast.
    const Case cases[] = {
        {2.7, Rounding::towardZero, 2},
        {-2.7, Rounding::towardZero, -2},
        {2.2, Rounding::up, 3},
        {-2.2, Rounding::down, -3},
        {2.5, Rounding::toNearest, 3},
        {-2.5, Rounding::toNearest, -3},
        {2.5, Rounding::toNearestEven, 2},
        {3.5, Rounding::toNearestEven, 4},
        {1e300, Rounding::toNearest, INT_MAX},
        {-1e300, Rounding::up, INT_MIN},
        {2147483647.9, Rounding::up, INT_MAX},
        {-2147483648.0, Rounding::towardZero, INT_MIN},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(saturatingInt(c.value, c.rounding), c.expected) << c.value;
    }
}

TEST(SaturatingIntTest, NonFiniteGivesTheFallbackOrADash) {
    for (double v : {nan, inf, -inf}) {
        // The fallback is 0 unless the caller gives one; the text form shows a dash, so a missing
        // value cannot be taken for a real zero.
        EXPECT_EQ(saturatingInt(v), 0);
        EXPECT_EQ(saturatingInt(v, Rounding::toNearest, -1), -1);
        EXPECT_EQ(integerText(v), "\u2014");
    }
    EXPECT_EQ(integerText(-12.9), "-12");
    EXPECT_EQ(integerText(59.2, Rounding::up), "60");
    EXPECT_EQ(integerText(1e12), "2147483647");
}

} // namespace
} // namespace norlo
