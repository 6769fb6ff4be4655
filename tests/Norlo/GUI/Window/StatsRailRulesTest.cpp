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

TEST(StatsRailRulesTest, FiguresAreFormattedAgainOnlyWhenWhatTheyPrintChanges) {
    test::LanguageGuard english("en");
    // Each step: the reading, and whether its figure differs from the step before. The text is always the
    // one formatted straight from the reading.
    struct Step {
        double value;
        bool anew;
    };
    const auto c = TemperatureUnit::celsius;
    const struct {
        TemperatureUnit unit;
        std::vector<Step> steps;
    } temperatures[] = {
        {c, {{61.6, true}, {62.4, false}, {62.5, false}, {62.51, true}, {63.49, false}}}, // half to even
        {c, {{-0.4, true}, {0.4, true}, {-0.4, true}, {0, true}}},                        // "-0" and "0"
        {c, {{NAN, true}, {NAN, true}, {40, true}}},
        {TemperatureUnit::fahrenheit, {{0, true}, {0.2, false}, {0.3, true}}}, // 32, 32.36, 32.54 °F
    };
    for (const auto& table : temperatures) {
        RailFigures figures;
        int formatted = 0;
        for (const Step& s : table.steps) {
            EXPECT_EQ(figures.temperature(1, table.unit, s.value), formatTemperature(table.unit, s.value, 0))
                << s.value;
            formatted += s.anew ? 1 : 0;
            EXPECT_EQ(figures.formatted(), formatted) << s.value;
        }
    }

    // A slot keeps its own figure: a new unit formats again even where the number printed is the same.
    RailFigures figures;
    EXPECT_EQ(figures.temperature(0, c, 10), "10°C");
    EXPECT_EQ(figures.temperature(1, c, -12.2), "-12°C");
    EXPECT_EQ(figures.temperature(0, TemperatureUnit::fahrenheit, -12.2), "10°F");
    EXPECT_EQ(figures.temperature(1, c, -12.4), "-12°C");
    EXPECT_EQ(figures.formatted(), 3);

    const std::vector<Step> speeds = {{2400.4, true},  {2399.6, false},  {2400.5, true},
                                      {2401.4, false}, {-0.3, true},     {0.3, false},
                                      {NAN, true},     {INFINITY, true}, {INFINITY, false}};
    RailFigures rpms;
    int formatted = 0;
    for (const Step& s : speeds) {
        EXPECT_EQ(rpms.rpm(2, s.value), formatRPM(s.value)) << s.value;
        formatted += s.anew ? 1 : 0;
        EXPECT_EQ(rpms.formatted(), formatted) << s.value;
    }

    // The power's tenth: 62 °C is 18.0 W, and a tenth of a watt is about a quarter of a degree.
    const std::vector<Step> watts = {{62, true},   {62.1, false}, {62.2, true}, {19, true},
                                     {-40, false}, {NAN, false},  {-40, false}};
    RailFigures power;
    formatted = 0;
    for (const Step& s : watts) {
        EXPECT_EQ(power.watts(s.value), StatsRailRules::socText(s.value)) << s.value;
        formatted += s.anew ? 1 : 0;
        EXPECT_EQ(power.formatted(), formatted) << s.value;
    }
}

TEST(StatsRailRulesTest, SegmentsWithKeptFiguresMatchTheSegmentsFormattedStraight) {
    test::LanguageGuard english("en");
    StatsRailRules::Input in;
    in.fans = {fan(0, "Left fan"), fan(1, "Right fan")};
    RailFigures figures;
    // A glide of the readings as the model publishes it, with a fan failing and coming back on the way.
    for (int step = 0; step < 60; ++step) {
        in.displayTemp = 60 + step * 0.37;
        in.fanDisplayRpms = {2000 + step * 13.3, 2600 - step * 7.9};
        in.failed = {step >= 20 && step < 25, false};
        in.unit = step < 40 ? TemperatureUnit::celsius : TemperatureUnit::fahrenheit;
        EXPECT_EQ(StatsRailRules::segments(in, &figures), StatsRailRules::segments(in)) << step;
    }
    EXPECT_LT(figures.formatted(), 4 * 60); // most steps print some figures as before
}
