/*
 * Checks how a flat list of sensor readings becomes the sections of the sensors screen, and which
 * colour a temperature takes. The helpers build a CPU feed of a chosen size and flatten a
 * section's rows to strings, so a table of cases can state each expected card as a plain list. The
 * rules are called directly with the readings and the folded and expanded groups, so no widget or
 * window is needed.
 */
#include <gtest/gtest.h>

#include "Norlo/GUI/Sensors/SensorsScreenRules.h"

using namespace norlo;

namespace {

// Keys run Tpa0, Tpb0 and so on in feed order, one letter per reading, so `total` must stay within
// 26 to keep to letters. The first `primary` readings are the primary ones.
std::vector<SensorReading> cpuReadings(int primary, int total) {
    std::vector<SensorReading> out;
    for (int i = 0; i < total; ++i) {
        std::string key = "Tp" + std::string(1, char('a' + i)) + "0";
        out.push_back({"CPU Performance Core " + std::to_string(i + 1), key, 50.0 + i, i < primary});
    }
    return out;
}

// A trailing "|" marks a row with a line under it, so one comparison covers the order, the number
// of rows and the dividers.
std::vector<std::string> keys(const SensorsScreenRules::Section& s) {
    std::vector<std::string> out;
    for (const auto& r : s.rows) {
        out.push_back(r.reading.key + (r.divided ? "|" : ""));
    }
    return out;
}

} // namespace

TEST(SensorsScreenRulesTest, TemperatureColourThresholdsInCelsius) {
    // Both limits belong to the cooler colour: 72 is still accent and 88 still wheat.
    const std::pair<double, ThemeRole> cases[] = {
        {20, &Theme::accent}, {72, &Theme::accent}, {72.1, &Theme::wheat},
        {88, &Theme::wheat},  {88.1, &Theme::hot},
    };
    for (const auto& [t, role] : cases) {
        EXPECT_TRUE(SensorsScreenRules::temperatureColor(t) == role) << t;
    }
}

TEST(SensorsScreenRulesTest, DefaultRowsMoreRowAndDividers) {
    struct Case {
        int primary;
        int total;
        bool showAll;
        int headerCount;
        int hidden;
        std::vector<std::string> rows;
    };
    // `hidden` is the total less the rows shown by default, at most five: 8 - 5 = 3. Showing all
    // leaves it unchanged, at 10 - 3 = 7.
    const Case cases[] = {
        // 3 primary of 10: three divided rows, then a more-row offering 7 keys.
        {3, 10, false, 3, 7, {"Tpa0|", "Tpb0|", "Tpc0|"}},
        // Showing all lists every reading in feed order; the more-row stays.
        {3,
         10,
         true,
         3,
         7,
         {"Tpa0|", "Tpb0|", "Tpc0|", "Tpd0|", "Tpe0|", "Tpf0|", "Tpg0|", "Tph0|", "Tpi0|", "Tpj0|"}},
        // 8 primary of 8: five by default, three more.
        {8, 8, false, 8, 3, {"Tpa0|", "Tpb0|", "Tpc0|", "Tpd0|", "Tpe0|"}},
        // Only primary, at most five: no more-row, no line under the last row.
        {4, 4, false, 4, 0, {"Tpa0|", "Tpb0|", "Tpc0|", "Tpd0"}},
        // No primary readings: only the more-row, offering all of them.
        {0, 3, false, 0, 3, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.primary << " of " << c.total << (c.showAll ? " all" : ""));
        std::set<SensorGroup> expanded;
        if (c.showAll) {
            expanded.insert(SensorGroup::cpu);
        }
        auto sections = SensorsScreenRules::sections(cpuReadings(c.primary, c.total), {}, expanded);
        ASSERT_EQ(sections.size(), 1u);
        EXPECT_EQ(sections[0].primaryCount, c.headerCount);
        EXPECT_EQ(sections[0].hidden, c.hidden);
        EXPECT_EQ(keys(sections[0]), c.rows);
    }
}

TEST(SensorsScreenRulesTest, SectionsInGroupOrderFoldingKeepsShowingAll) {
    EXPECT_TRUE(SensorsScreenRules::sections({}, {}, {}).empty());
    // The feed mixes the groups, so the order expected below cannot come from the feed's own.
    std::vector<SensorReading> readings = {{"Battery", "TB1T", 31, true},
                                           {"GPU Cluster 1", "Tg0f", 61, true},
                                           {"CPU Performance Core 1", "Tp01", 88.1, true},
                                           {"GPU Cluster 2", "Tg0j", 64, true}};
    auto s = SensorsScreenRules::sections(readings, {SensorGroup::gpu}, {SensorGroup::gpu});
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(s[0].group, SensorGroup::cpu);
    EXPECT_EQ(s[0].hottest, 88.1);
    EXPECT_EQ(s[1].group, SensorGroup::gpu);
    EXPECT_EQ(s[1].hottest, 64);
    EXPECT_TRUE(s[1].folded);
    EXPECT_TRUE(s[1].showingAll);
    EXPECT_TRUE(s[1].rows.empty());  // folded: no card
    EXPECT_EQ(s[1].primaryCount, 2); // the header still counts
    EXPECT_EQ(s[2].group, SensorGroup::battery);
}
