/*
 * Exercises the rules behind the history screen's editor, sensor picker, totals and heat flow as
 * plain functions, without showing a widget. The picker and hover rules work on state the caller
 * owns: a key list with its cap flag, a set of folded groups, or the hovered column. The editor
 * rules derive captions, enabled states and the preview from a draft and the current readings. The
 * rest turns temperatures and fan speeds into texts, colours and ribbon geometry, with the guards
 * for absent or extreme values.
 */
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Norlo/GUI/History/ChartEditorRules.h"
#include "Norlo/GUI/History/HeatFlowRules.h"
#include "Norlo/GUI/History/SensorPickerRules.h"
#include "Norlo/GUI/History/TotalsRules.h"
#include "NorloCore/ThermalRamp.h"
#include "support/LanguageGuard.h"

using namespace norlo;

namespace {

using Keys = std::vector<std::string>;

// Two of the sensors are CPU cores, so tests can tell a match on one sensor from a match on its
// group. The names, keys and values are relied on throughout the picker and editor tests.
std::vector<SensorReading> pickerReadings() {
    return {{"CPU Performance Core 1", "TC1C", 61, true},
            {"CPU Performance Core 2", "TC2C", 64, true},
            {"GPU Cluster", "TG0D", 52, true},
            {"Airflow Left", "TaLP", 38, true},
            {"Heatsink Fin", "Tf0H", 41, true},
            {"Memory Bank", "Tm0P", 47, true}};
}

TEST(SensorPickerRulesTest, BlankSearchListsEverySensorAndKeepsFolds) {
    const std::set<SensorGroup> collapsed = {SensorGroup::cpu};
    // Blank is white space other than line breaks: no-break and em spaces count, a line break does not.
    EXPECT_FALSE(SensorPickerRules::isBlank("\n"));
    // A single line break among the blanks is enough to make the text a real search.
    EXPECT_FALSE(SensorPickerRules::isBlank(" \u2028"));
    for (const std::string& query : {std::string(""), std::string("   "), std::string("\t "),
                                     std::string("\u00A0\u2003"), std::string(" \u3000\t")}) {
        EXPECT_EQ(SensorPickerRules::matches(pickerReadings(), query).size(), pickerReadings().size())
            << "'" << query << "'";
        // A blank query is no search, so the CPU group stays folded as the user left it.
        const auto sections = SensorPickerRules::sections(pickerReadings(), query, collapsed, {});
        ASSERT_FALSE(sections.empty());
        EXPECT_EQ(sections[0].group, SensorGroup::cpu);
        EXPECT_TRUE(sections[0].folded);
    }
}

TEST(SensorPickerRulesTest, SearchOpensMatchingSectionsAndCountsOnlyMatches) {
    test::LanguageGuard english(std::string("en"));
    // Both groups start folded, to show that a search opens a section regardless of its stored
    // fold.
    const std::set<SensorGroup> collapsed = {SensorGroup::cpu, SensorGroup::airflow};
    auto sections = SensorPickerRules::sections(pickerReadings(), "core 2", collapsed, {"TC1C", "TC2C"});
    ASSERT_EQ(sections.size(), 1u);
    EXPECT_FALSE(sections[0].folded);
    EXPECT_EQ(sections[0].readings.size(), 1u);
    // Both cores are chosen, but only Core 2 passes the filter, so the count is 1 and not 2.
    EXPECT_EQ(sections[0].chosen, 1u);
    // A group identifier lists the whole group, also sensors whose names do not contain it.
    sections = SensorPickerRules::sections(pickerReadings(), "airflow", {}, {});
    ASSERT_EQ(sections.size(), 1u);
    EXPECT_EQ(sections[0].group, SensorGroup::airflow);
    EXPECT_EQ(sections[0].readings.size(), 2u);
    // The key matches although the display name does not.
    EXPECT_EQ(SensorPickerRules::matches(pickerReadings(), "tg0d").size(), 1u);
    EXPECT_TRUE(SensorPickerRules::matches(pickerReadings(), "zzz").empty());
}

TEST(SensorPickerRulesTest, TheCapOfEight) {
    Keys keys = {"A", "B", "C", "D", "E", "F", "G", "H"};
    bool capped = false;
    // A ninth key is refused: the list stays as it is and the flag is raised to show the note.
    SensorPickerRules::toggle(keys, capped, "I");
    EXPECT_EQ(keys.size(), 8u);
    EXPECT_TRUE(capped);
    // Toggling a chosen key removes it, keeps the order of the others and clears the flag, since
    // there is room again.
    SensorPickerRules::toggle(keys, capped, "C");
    EXPECT_EQ(keys, (Keys{"A", "B", "D", "E", "F", "G", "H"}));
    EXPECT_FALSE(capped);
    SensorPickerRules::toggle(keys, capped, "I");
    EXPECT_EQ(keys.back(), "I");
    // The list is full again with eight keys, yet the flag stays down: it marks a refused
    // addition, not a full list.
    EXPECT_FALSE(capped);

    // Six chosen and a section of five unchosen: the first two are added, then the note shows.
    keys = {"A", "B", "C", "D", "E", "F"};
    capped = false;
    std::vector<SensorReading> section;
    for (const char* key : {"K1", "K2", "K3", "K4", "K5"}) {
        section.push_back({key, key, 50, true});
    }
    // Keys are added in section order until the list is full: 6 + 2 = 8, so K3 to K5 are left out.
    SensorPickerRules::selectAll(keys, capped, section);
    EXPECT_EQ(keys, (Keys{"A", "B", "C", "D", "E", "F", "K1", "K2"}));
    EXPECT_TRUE(capped);
    // Select all over a section already chosen changes nothing, the note neither.
    bool untouched = false;
    Keys all = {"K1", "K2"};
    // The section's keys are already in the list, so nothing is added twice and nothing is
    // refused.
    SensorPickerRules::selectAll(all, untouched, {section[0], section[1]});
    EXPECT_EQ(all, (Keys{"K1", "K2"}));
    EXPECT_FALSE(untouched);
}

TEST(SensorPickerRulesTest, FoldingTogglesAGroup) {
    std::set<SensorGroup> collapsed;
    // The same call folds an open group and opens a folded one, so calling it twice restores the
    // set.
    SensorPickerRules::toggleFold(collapsed, SensorGroup::gpu);
    EXPECT_EQ(collapsed.count(SensorGroup::gpu), 1u);
    SensorPickerRules::toggleFold(collapsed, SensorGroup::gpu);
    EXPECT_TRUE(collapsed.empty());
}

TEST(ChartEditorRulesTest, StatesForNoneOneAndTwoChosenKeys) {
    test::LanguageGuard english(std::string("en"));
    CustomChart draft(Uuid::random(), "", {}, ChartReading::average, 0);
    EXPECT_EQ(ChartEditorRules::sensorsTitle(0), "SENSORS \u00B7 0 of 8");
    EXPECT_FALSE(ChartEditorRules::readingEnabled(draft));
    // The arguments after the draft say whether the chart is new and how many are stored. Here the
    // missing sensor alone blocks saving.
    EXPECT_FALSE(ChartEditorRules::saveEnabled(draft, true, 0));
    EXPECT_EQ(ChartEditorRules::caption(draft, pickerReadings()), "Name this chart");
    // NaN stands for no value, so an empty draft can't be mistaken for a reading of 0 degrees.
    EXPECT_TRUE(std::isnan(ChartEditorRules::previewValue(draft, pickerReadings())));
    EXPECT_EQ(ChartEditorRules::emptyPreviewMessage(draft), "Pick a sensor to chart");

    draft.keys = {"TC1C"};
    // A single sensor has the same average, minimum and maximum, so there is no reading to choose.
    EXPECT_FALSE(ChartEditorRules::readingEnabled(draft));
    // Five stored charts leave room for a sixth, and the empty name does not block saving.
    EXPECT_TRUE(ChartEditorRules::saveEnabled(draft, true, 5));
    EXPECT_EQ(ChartEditorRules::caption(draft, pickerReadings()), "CPU Performance Core 1");
    draft.name = "Mine";
    // A typed name takes precedence over the sensor's display name. Without a name, one key shows
    // its sensor and several show a summary of the reading.
    EXPECT_EQ(ChartEditorRules::caption(draft, pickerReadings()), "Mine");
    EXPECT_EQ(ChartEditorRules::emptyPreviewMessage(draft),
              "Collecting \u2014 this chart has no history yet");

    draft.keys = {"TC1C", "TC2C"};
    draft.reading = ChartReading::max;
    EXPECT_TRUE(ChartEditorRules::readingEnabled(draft));
    EXPECT_EQ(ChartEditorRules::caption(draft, pickerReadings()), "Hottest of 2 sensors");
    EXPECT_EQ(ChartEditorRules::previewValue(draft, pickerReadings()), 64);
    draft.reading = ChartReading::min;
    EXPECT_EQ(ChartEditorRules::previewValue(draft, pickerReadings()), 61);
    // A key no reading carries drops out; none left reads NaN.
    draft.keys = {"GONE", "TC2C"};
    // The reading is still the minimum, taken over the one key that is left.
    EXPECT_EQ(ChartEditorRules::previewValue(draft, pickerReadings()), 64);
    draft.keys = {"GONE"};
    EXPECT_TRUE(std::isnan(ChartEditorRules::previewValue(draft, pickerReadings())));
}

TEST(ChartEditorRulesTest, ANewChartCannotBeAddedWhileSixAreStored) {
    test::LanguageGuard english(std::string("en"));
    // The draft has a sensor and would otherwise be savable, so the refusal below comes from the
    // limit alone.
    const CustomChart draft(Uuid::random(), "", {"TC1C"}, ChartReading::average, 0);
    EXPECT_FALSE(ChartEditorRules::saveEnabled(draft, true, 6));
    EXPECT_TRUE(ChartEditorRules::atChartLimit(true, 6));
    // Editing an existing chart is never blocked by the limit.
    EXPECT_TRUE(ChartEditorRules::saveEnabled(draft, false, 6));
    EXPECT_FALSE(ChartEditorRules::atChartLimit(false, 6));
    EXPECT_EQ(ChartEditorRules::title(true), "New chart");
    EXPECT_EQ(ChartEditorRules::title(false), "Edit chart");
    EXPECT_EQ(ChartEditorRules::saveTitle(true), "Add chart");
    EXPECT_EQ(ChartEditorRules::saveTitle(false), "Save chart");
}

TEST(ChartEditorRulesTest, FahrenheitPreviewSeries) {
    // Each value is converted on its own, and Celsius passes through unchanged.
    EXPECT_EQ(ChartEditorRules::displaySeries({0, 100}, TemperatureUnit::fahrenheit),
              (std::vector<double>{32, 212}));
    EXPECT_EQ(ChartEditorRules::displaySeries({0, 100}, TemperatureUnit::celsius),
              (std::vector<double>{0, 100}));
}

TEST(TotalsRulesTest, EntriesAtStartUpInBothUnits) {
    test::LanguageGuard english(std::string("en"));
    const SessionTotals zero;
    auto entries = TotalsRules::entries(zero, TemperatureUnit::celsius, NumberLocale::posix());
    EXPECT_EQ(entries[0].label, "Air moved");
    EXPECT_EQ(entries[3].label, "Time above 85\u00B0C");
    EXPECT_EQ(entries[3].note, "peak 0.0\u00B0C");
    entries = TotalsRules::entries(zero, TemperatureUnit::fahrenheit, NumberLocale::posix());
    // The threshold is converted as well as the peak: 85 × 9 / 5 + 32 = 185. A peak of 0 °C
    // therefore prints as 32.0 and not as 0.0.
    EXPECT_EQ(entries[3].label, "Time above 185\u00B0F");
    EXPECT_EQ(entries[3].note, "peak 32.0\u00B0F");
    EXPECT_NE(entries[3].sense.find("185"), std::string::npos);
    // The locale's separator in the peak note.
    SessionTotals warm;
    warm.peakTemp = 71.5;
    EXPECT_EQ(TotalsRules::entries(warm, TemperatureUnit::celsius, NumberLocale{","})[3].note,
              "peak 71,5\u00B0C");
}

TEST(TotalsRulesTest, HoverRaceKeepsTheNewColumn) {
    std::optional<int> hovered;
    hovered = TotalsRules::entered(hovered, 1);
    hovered = TotalsRules::entered(hovered, 2); // column 2 entered before column 1 reports leaving
    // Leaving clears the hover only if the column that reports it is still the hovered one. Column
    // 1 reports late, so column 2 stays.
    hovered = TotalsRules::left(hovered, 1);
    EXPECT_EQ(hovered, 2);
    hovered = TotalsRules::left(hovered, 2);
    EXPECT_FALSE(hovered.has_value());
}

TEST(HeatFlowRulesTest, RibbonThicknessAndGuards) {
    FanGrid grid;
    grid.rpmMax = 6000;
    struct Row {
        double rpm;
        double rpmMax;
        double thickness;
    };
    // Half the thickness is 8 plus 46 times the speed as a fraction of the maximum. Full speed
    // gives 2 × (46 + 8) = 108, and 9000 of 6000 gives 2 × (69 + 8) = 154, as the fraction is not
    // capped at 1.
    const std::vector<Row> rows = {
        {0, 6000, 16},
        {6000, 6000, 108},
        {9000, 6000, 154},            // above the maximum: thicker still
        {std::nan(""), 6000, 16},     // no speed counts as standstill
        {0, 0, 16},                   // no maximum: never divides by zero
        {0.5, 0, 2 * (0.5 * 46 + 8)}, // the maximum counts as at least 1
    };
    for (const Row& row : rows) {
        grid.rpmMax = row.rpmMax;
        EXPECT_DOUBLE_EQ(2 * HeatFlowRules::ribbonHalfWidth(row.rpm, grid), row.thickness)
            << row.rpm << " " << row.rpmMax;
    }
    // Framed at 520: a 480 well, 448 of content, two 116-wide nodes and 216 for the ribbon.
    EXPECT_EQ(HeatFlowRules::ribbonWidth(520, true), 216);
}

TEST(HeatFlowRulesTest, WattsAndColours) {
    // German swaps the point and the comma in numbers, so this shows that the watts and the fan
    // speed ignore the language.
    test::LanguageGuard german(std::string("de"));
    EXPECT_EQ(HeatFlowRules::wattsText(62), "18.0 W");
    EXPECT_EQ(HeatFlowRules::wattsText(72), "22.2 W");
    // The estimate is not clamped at 0, so a low temperature gives negative watts.
    EXPECT_EQ(HeatFlowRules::wattsText(0), "-8.0 W");
    // The right end takes the colour of a temperature 9 degrees lower than the left: 61 for 70.
    const auto [left, right] = HeatFlowRules::ribbonColours(70);
    const RGB at70 = ThermalRamp::color(70);
    const RGB at61 = ThermalRamp::color(61);
    // QColor stores its channels as 16-bit integers, so the colours are compared with a tolerance.
    EXPECT_NEAR(left.redF(), at70.r, 1e-3);
    EXPECT_NEAR(left.greenF(), at70.g, 1e-3);
    EXPECT_NEAR(right.redF(), at61.r, 1e-3);
    EXPECT_NEAR(right.blueF(), at61.b, 1e-3);
    EXPECT_EQ(formatRPM(2180), "2,180");
}

TEST(HeatFlowRulesTest, RibbonOutline) {
    const QPainterPath path = HeatFlowRules::ribbon(200, 8);
    // boundingRect() measures the curve itself, whereas controlPointRect() would also take in the
    // control points.
    const QRectF bounds = path.boundingRect();
    EXPECT_DOUBLE_EQ(bounds.left(), 0);
    EXPECT_DOUBLE_EQ(bounds.right(), 200);
    // The outline lies evenly about y = 60 and spans 48 in all, more than the 16 that a half width
    // of 8 alone would give.
    EXPECT_DOUBLE_EQ(bounds.top(), 36);
    EXPECT_DOUBLE_EQ(bounds.bottom(), 84);
    // The path starts at the top left corner.
    EXPECT_EQ(path.elementAt(0).x, 0);
    EXPECT_EQ(path.elementAt(0).y, 36);
}

} // namespace
