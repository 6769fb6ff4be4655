#include <gtest/gtest.h>

#include "Norlo/GUI/Window/StatsRailRules.h"
#include "support/Fans.h"
#include "support/LanguageGuard.h"

using namespace norlo;

namespace {

using test::fan;

} // namespace

TEST(StatsRailRulesTest, GpuTemperatureAndColourThresholds) {
    EXPECT_EQ(StatsRailRules::gpuTemp({}, 40), 36); // 28 is below the floor
    EXPECT_EQ(StatsRailRules::gpuTemp({}, 60), 48);
    std::vector<SensorReading> sensors = {{"GPU Cluster 1", "Tg0f", 51, true},
                                          {"CPU Performance Core 1", "Tp01", 90, true},
                                          {"GPU Cluster 2", "Tg0j", 57.5, true}};
    EXPECT_EQ(StatsRailRules::gpuTemp(sensors, 30), 57.5); // the hottest graphics sensor, not an estimate

    const std::pair<double, ThemeRole> colours[] = {
        {40, &Theme::textPrimary}, {74, &Theme::textPrimary}, {74.5, &Theme::wheat},
        {88, &Theme::wheat},       {88.01, &Theme::hot},      {120, &Theme::hot},
    };
    for (const auto& [t, role] : colours) {
        EXPECT_TRUE(StatsRailRules::cpuColor(t) == role) << t;
    }
}

TEST(StatsRailRulesTest, SocTextAlwaysUsesAPointAndNeverGoesNegative) {
    test::LanguageGuard german("de"); // a comma locale must not change the point
    EXPECT_EQ(StatsRailRules::socText(62), "18.0W");
    EXPECT_EQ(StatsRailRules::socText(72), "22.2W");
    EXPECT_EQ(StatsRailRules::socText(19), "0.0W");
    EXPECT_EQ(StatsRailRules::socText(-40), "0.0W");
    EXPECT_EQ(StatsRailRules::socText(NAN), "—");
}

TEST(StatsRailRulesTest, FanSegmentsForEachFanCount) {
    test::LanguageGuard english("en");
    auto labels = [](const std::vector<RailSegment>& segs) {
        std::vector<std::string> out;
        for (const auto& s : segs) {
            out.push_back(s.label + "=" + s.value);
        }
        return out;
    };
    StatsRailRules::Input in;
    in.displayTemp = 62;

    // No fans: passive cooling in the secondary colour.
    auto none = StatsRailRules::segments(in);
    EXPECT_EQ(labels(none),
              (std::vector<std::string>{"CPU=62°C", "GPU=50°C", "Cooling=passive", "SoC=18.0W"}));
    EXPECT_TRUE(none[2].color == std::optional<ThemeRole>(&Theme::textSecondary));

    // One fan, with no display entry yet: it shows 0.
    in.fans = {fan(0, "Fan")};
    EXPECT_EQ(labels(StatsRailRules::segments(in))[2], "Fan=0");

    // Two fans named left and right.
    in.fans = {fan(0, "Left fan"), fan(1, "Right fan")};
    in.fanDisplayRpms = {2400, 2410.4};
    auto two = StatsRailRules::segments(in);
    EXPECT_EQ(labels(two),
              (std::vector<std::string>{"CPU=62°C", "GPU=50°C", "Left=2,400", "Right=2,410", "SoC=18.0W"}));
    EXPECT_EQ(two[2].id, "F0Ac");
    EXPECT_FALSE(two[2].color.has_value());

    // Three fans: only the first two appear; a failed fan shows a dash and the other keeps its speed.
    in.fans.push_back(fan(2, "Fan 3"));
    in.fanDisplayRpms.push_back(3000);
    in.failed = {true, false, false};
    auto three = labels(StatsRailRules::segments(in));
    ASSERT_EQ(three.size(), 5u);
    EXPECT_EQ(three[2], "Left=—");
    EXPECT_EQ(three[3], "Right=2,410");

    in.unit = TemperatureUnit::fahrenheit;
    EXPECT_EQ(labels(StatsRailRules::segments(in))[0], "CPU=144°F");
}

TEST(StatsRailRulesTest, WindSpeedsFollowTheFirstTwoFans) {
    EXPECT_EQ(StatsRailRules::windSpeeds({}), (WindSpeeds{0, 0}));
    EXPECT_EQ(StatsRailRules::windSpeeds({1800}), (WindSpeeds{1800, 1800}));
    EXPECT_EQ(StatsRailRules::windSpeeds({1800, 2200, 5000}), (WindSpeeds{1800, 2200}));
}
