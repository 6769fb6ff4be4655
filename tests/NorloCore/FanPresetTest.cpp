/*
 * Checks the fan presets: parsing and printing their names, their reference curves, and the two
 * functions that reshape curves. scaledPoints fits a curve to the speed range of a fan, and
 * morphPadded brings two curves to the same number of points.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "NorloCore/FanPreset.h"
#include "NorloCore/Localization.h"
#include "support/LanguageGuard.h"

using namespace norlo;

namespace {

std::vector<double> speeds(const std::vector<CurvePoint>& points) {
    std::vector<double> out;
    for (const auto& p : points) {
        out.push_back(p.rpm);
    }
    return out;
}

TEST(FanPresetTest, NamesAreExact) {
    EXPECT_EQ(allFanPresets.size(), 4u);
    for (auto preset : allFanPresets) {
        EXPECT_EQ(parseFanPreset(toString(preset)), preset);
    }
    EXPECT_EQ(parseFanPreset("Cool"), FanPreset::cool);
    // Parsing compares the whole name, case and spaces included; nothing is trimmed.
    for (const char* bad : {"cool", "COOL", " Cool", "Cool ", "Turbo", ""}) {
        EXPECT_EQ(parseFanPreset(bad), std::nullopt) << bad;
    }
}

TEST(FanPresetTest, DisplayNameIsLocalised) {
    {
        // The inner block destroys this guard before the German one is created, so the two never
        // overlap.
        test::LanguageGuard english("en");
        EXPECT_EQ(displayName(FanPreset::balanced), "Balanced");
    }
    test::LanguageGuard german("de");
    EXPECT_EQ(displayName(FanPreset::silent), "Leise");
}

TEST(FanPresetTest, ReferenceCurves) {
    EXPECT_EQ(presetPoints(FanPreset::max), (std::vector<CurvePoint>{{30, 6200}, {100, 6200}}));
    EXPECT_EQ(presetPoints(FanPreset::balanced).size(), 5u);
    EXPECT_EQ(presetPoints(FanPreset::cool).back(), CurvePoint(88, 6200));
    EXPECT_EQ(presetPoints(FanPreset::silent).front(), CurvePoint(35, 1200));
}

TEST(FanPresetTest, ScalesOntoAFanGrid) {
    EXPECT_EQ(speeds(scaledPoints(presetPoints(FanPreset::max), {30, 100, 5800, 1000})),
              (std::vector<double>{5800, 5800}));
    // The reference range of 1200 to 6200 and this one both span 5000, so speeds move down by 200:
    // 6200 becomes 6000.
    EXPECT_EQ(speeds(scaledPoints(presetPoints(FanPreset::balanced), {30, 100, 6000, 1000})),
              (std::vector<double>{1000, 1500, 2920, 4300, 6000}));
    EXPECT_EQ(scaledPoints(presetPoints(FanPreset::silent), {30, 100, 6200, 1200}),
              presetPoints(FanPreset::silent));
    // Temperatures are kept; speeds snap to 20 RPM.
    auto cool = scaledPoints(presetPoints(FanPreset::cool), {30, 100, 5700, 1100});
    for (std::size_t i = 0; i < cool.size(); ++i) {
        EXPECT_EQ(cool[i].temp, presetPoints(FanPreset::cool)[i].temp);
        // Both limits, 1100 and 5700, are multiples of 20, so points at the ends of the range pass
        // as well.
        EXPECT_EQ(std::fmod(cool[i].rpm, 20.0), 0.0);
    }
}

TEST(FanPresetTest, MorphPadding) {
    const auto& five = presetPoints(FanPreset::balanced);
    const auto& two = presetPoints(FanPreset::max);
    auto [from, to] = morphPadded(five, two);
    EXPECT_EQ(from, five);
    ASSERT_EQ(to.size(), 5u);
    // The max curve has two points, so index 1 is its own last point and 2 to 4 are copies of it.
    for (std::size_t i = 1; i < 5; ++i) {
        EXPECT_EQ(to[i], two.back());
    }
    auto [grown, same] = morphPadded(two, five);
    EXPECT_EQ(grown.size(), 5u);
    EXPECT_EQ(grown[4], two.back());
    EXPECT_EQ(same, five);

    // An empty curve has no last point to repeat, so both curves come back unchanged.
    EXPECT_EQ(morphPadded({}, five), std::make_pair(std::vector<CurvePoint>{}, five));
    EXPECT_EQ(morphPadded(five, {}), std::make_pair(five, std::vector<CurvePoint>{}));
}

} // namespace
