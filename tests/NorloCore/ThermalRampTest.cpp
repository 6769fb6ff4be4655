/*
 * Checks two colour ramps that turn a temperature into an RGB colour, and the unpacking of hex
 * colours into the same type. Both ramps hold their end colours outside the stops and blend
 * linearly between neighbours. Blended channels are compared on the 0 to 255 scale with a small
 * tolerance, while colours at a stop and hex colours must match exactly.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "NorloCore/ThermalRamp.h"
#include "NorloCore/XrayRamp.h"
#include "support/Numbers.h"

using namespace norlo;

namespace {

using test::inf;
using test::nan;

// Channels given as values of 255.
void expectColor(const RGB& c, double r, double g, double b, double at) {
    EXPECT_NEAR(c.r * 255, r, 1e-9) << at;
    EXPECT_NEAR(c.g * 255, g, 1e-9) << at;
    EXPECT_NEAR(c.b * 255, b, 1e-9) << at;
}

TEST(ThermalRampTest, ColoursAtAndBetweenStops) {
    // 47.5 is halfway from 40 to 55, so red is (46 + 127) / 2 = 86.5. The infinities must end at
    // the first and last colour like any other value out of range.
    struct Case {
        double t, r, g, b;
    } cases[] = {
        {20, 46, 155, 214},          {40, 46, 155, 214}, {47.5, 86.5, 169.5, 210}, {55, 127, 184, 206},
        {62.5, 177.5, 181.5, 152.5}, {70, 228, 179, 99}, {77.5, 226, 158.5, 91.5}, {85, 224, 138, 84},
        {90, 220.5, 113, 79},        {95, 217, 88, 74},  {120, 217, 88, 74},       {-inf, 46, 155, 214},
        {inf, 217, 88, 74},
    };
    for (const auto& c : cases) {
        expectColor(ThermalRamp::color(c.t), c.r, c.g, c.b, c.t);
    }
    // At a stop the colour is the stop's own, bit for bit.
    for (const auto& stop : ThermalRamp::stops) {
        EXPECT_EQ(ThermalRamp::color(stop.temp), stop.color) << stop.temp;
    }
}

TEST(ThermalRampTest, NotANumberGivesTheLastColourOfEitherRamp) {
    // NaN is neither below nor above a stop, so its colour depends on how the comparisons are
    // written; this pins the last one.
    EXPECT_EQ(ThermalRamp::color(nan), ThermalRamp::stops.back().color);
    EXPECT_EQ(XrayRamp::color(nan), XrayRamp::stops.back().color);
    RGB c = ThermalRamp::color(-nan);
    EXPECT_TRUE(std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b));
}

TEST(ThermalRampTest, XrayRampStops) {
    struct Case {
        double t, r, g, b;
    } cases[] = {
        {20, 79, 168, 222},        {28, 79, 168, 222}, {55, 140, 200, 226},
        {63.5, 184, 189.5, 162.5}, {72, 228, 179, 99}, {88, 224, 102, 75},
        {94, 220, 83, 61.5},       {100, 216, 64, 48}, {120, 216, 64, 48},
    };
    for (const auto& c : cases) {
        expectColor(XrayRamp::color(c.t), c.r, c.g, c.b, c.t);
    }
}

TEST(ThermalRampTest, HexIgnoresTheTopByte) {
    EXPECT_EQ(RGB::fromHex(0xFF2E9BD6), RGB::fromHex(0x002E9BD6));
    // 0x2E is 46, 0x9B is 155 and 0xD6 is 214. The comparison is exact, so the channels must be
    // divided by 255 and not multiplied by a rounded 1/255.
    EXPECT_EQ(RGB::fromHex(0x2E9BD6), (RGB{46 / 255.0, 155 / 255.0, 214 / 255.0}));
    EXPECT_EQ(RGB::fromHex(0xFFFFFF), (RGB{1, 1, 1}));
}

} // namespace
