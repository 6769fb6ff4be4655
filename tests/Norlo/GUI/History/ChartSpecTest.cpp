/*
 * Checks how the history buffers and the stored charts become the chart specs that the cards draw.
 * The fixture holds the inputs, and its specs() derives the window from the buffers and runs the
 * whole build, so a test fills the inputs first and asks afterwards. The four built-in charts come
 * first in the result, and custom charts follow from index 4 in stored order. Units, number
 * formats, fallbacks for missing readings and palette wrapping are read off the finished specs.
 */
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Norlo/GUI/History/ChartSpec.h"
#include "Norlo/GUI/Kit/Theme.h"
#include "support/LanguageGuard.h"
#include "support/Numbers.h"

using namespace norlo;

namespace {

using test::nan;

CustomChart chart(const std::vector<std::string>& keys, ChartReading reading, std::int64_t palette = 0,
                  std::string name = "") {
    return CustomChart(Uuid::random(), std::move(name), keys, reading, palette);
}

// The inputs hold a pointer to the history beside them, so a copied fixture would still read the
// buffers of the one it was copied from. A test must create its own.
struct ChartSpecFixture {
    HistoryBuffers history;
    ChartSpecInputs in;
    ChartSpecFixture() {
        in.history = &history;
        in.displayTemp = 62;
    }
    std::vector<ChartSpec> specs(HistoryRange range = HistoryRange::oneMinute) {
        // The window is taken from the sample count and last sample time at the moment of the
        // call, so samples appended later need another call to show up.
        return ChartSpecs::all(in, ChartWindow::of(range, history.totalSamples, history.lastSampleAt),
                               Theme::dark());
    }
};

TEST(ChartSpecTest, BuiltInsInNaturalOrderWithTheirUnitsAndFormats) {
    // Labels and units are compared as English text, so the language is fixed for the length of
    // the test.
    test::LanguageGuard english(std::string("en"));
    ChartSpecFixture f;
    f.in.displayTemp = 72;
    const auto specs = f.specs();
    ASSERT_EQ(specs.size(), 4u);
    EXPECT_EQ(specs[0].id, "cpuTemp");
    EXPECT_EQ(specs[1].id, "gpuTemp");
    EXPECT_EQ(specs[2].id, "socPower");
    EXPECT_EQ(specs[3].id, "fanSpeed");
    EXPECT_EQ(specs[0].label, "CPU temperature");
    EXPECT_EQ(specs[3].unit, "avg RPM");
    // 22.2 W at 72 °C; the power figure keeps a point whatever the locale.
    EXPECT_EQ(specs[2].format(specs[2].live), "22.2");
    // A reading, a morph key, an edit action and a subtitle belong to custom charts; the built-in
    // ones leave them empty.
    for (const ChartSpec& spec : specs) {
        EXPECT_FALSE(spec.reading.has_value());
        EXPECT_TRUE(spec.morph.empty());
        EXPECT_FALSE(spec.edit);
        EXPECT_FALSE(spec.subtitle.has_value());
    }
    EXPECT_EQ(specs[1].color, Theme::gpuTeal());
    EXPECT_EQ(specs[2].color, Theme::powerViolet());
}

TEST(ChartSpecTest, LocaleRulesOfTheFormats) {
    ChartSpecFixture f;
    f.in.displayTemp = 62;
    f.in.locale = NumberLocale{","};
    const auto specs = f.specs();
    // Only the temperature takes the locale's comma. Power keeps its point, and the fan speed
    // keeps a comma between thousands even though the comma is the decimal separator here.
    EXPECT_EQ(specs[0].format(specs[0].live), "62,0");
    EXPECT_EQ(specs[2].format(specs[2].live), "18.0");
    EXPECT_EQ(specs[3].format(2180), "2,180");
}

TEST(ChartSpecTest, FahrenheitConvertsLiveValuesAndSeriesBeforeAveraging) {
    ChartSpecFixture f;
    f.in.unit = TemperatureUnit::fahrenheit;
    f.in.displayTemp = 50;
    // Five-minute range: buckets of three samples.
    for (int i = 0; i < 9; ++i) {
        // Three equal cycles of 0, 10 and 20 °C at one sample a second, so that each bucket of
        // three has the same mean, 10 °C or 50 °F.
        f.history.append(10.0 * (i % 3), 1000, 20, 40, double(i));
    }
    const auto specs = f.specs(HistoryRange::fiveMinutes);
    EXPECT_EQ(specs[0].unit, "\xC2\xB0"
                             "F");
    EXPECT_EQ(specs[0].format(specs[0].live), "122.0");
    ASSERT_FALSE(specs[0].strip.points.empty());
    // Mean of 32, 50 and 68 °F.
    EXPECT_NEAR(specs[0].strip.points.back(), 50, 1e-9);
    // Power stays in watts.
    EXPECT_EQ(specs[2].unit, "W");
    EXPECT_NEAR(specs[2].strip.points.back(), 20, 1e-9);
    EXPECT_EQ(specs[2].strip.secondsPerPoint, 3);
}

TEST(ChartSpecTest, GpuFallsBackToTheCpuEstimateOnlyForAnEmptySeries) {
    ChartSpecFixture f;
    f.in.displayTemp = 60;
    // With no sample at all, the GPU figure is estimated from the CPU's 60 degrees. One stored
    // sample ends that, even a NaN: a sensor that stops reading must show as missing, not as an
    // estimate.
    EXPECT_EQ(f.specs()[1].live, 48.0);
    f.history.append(60, 0, 18, nan, 1);
    EXPECT_TRUE(std::isnan(f.specs()[1].live));
    f.history.append(60, 0, 18, 55, 2);
    EXPECT_EQ(f.specs()[1].live, 55);
}

TEST(ChartSpecTest, FanCardAveragesOverRespondingFans) {
    struct Row {
        std::vector<double> rpms;
        std::vector<int> responding;
        double average;
    };
    // The speeds at the responding indices are summed and divided by the number of those indices:
    // (1200 + 1800) / 2 = 1500. An empty list gives 0 instead of a division by zero, and the last
    // row gives (1200 + 0) / 2 = 600.
    const std::vector<Row> rows = {
        {{1200, 1800}, {}, 0},
        {{1200, 1800}, {0, 1}, 1500},
        {{1200, 1800}, {1}, 1800},
        {{1200}, {0, 1}, 600}, // an index beyond the speeds adds 0 but counts
    };
    for (const Row& row : rows) {
        EXPECT_EQ(ChartSpecs::averageFanSpeed(row.rpms, row.responding), row.average);
    }
}

TEST(ChartSpecTest, CustomChartsReadTheirSensorsFirstReadingWinning) {
    test::LanguageGuard english(std::string("en"));
    ChartSpecFixture f;
    // TC1C appears twice, with 40 and 99. The first must win, or the maximum below would be 99
    // instead of 55.
    f.in.sensors = {
        {"CPU Core 1", "TC1C", 40, true}, {"CPU Core 2", "TC2C", 55, true}, {"Duplicate", "TC1C", 99, true}};
    // GONE has no reading. It drops out of the live value but still counts in the label, which
    // names 3 sensors.
    f.in.charts = {chart({"TC1C", "GONE", "TC2C"}, ChartReading::max, 7),
                   chart({"GONE"}, ChartReading::average, -1),
                   chart({"TC1C"}, ChartReading::min, 0, "  Mine ")};
    // The traces and sample counts of custom charts come from these callbacks, not from the
    // history buffers, which stay empty in this test.
    f.in.series = [](const CustomChart&) { return std::vector<double>{40, 41, 42}; };
    f.in.sampleCount = [](const CustomChart&) { return std::int64_t(3); };
    const auto specs = f.specs();
    ASSERT_EQ(specs.size(), 7u);
    const ChartSpec& max = specs[4];
    EXPECT_EQ(max.id, f.in.charts[0].id.toString());
    EXPECT_EQ(max.format(max.live), "55.0");
    EXPECT_EQ(max.subtitle, std::optional<std::string>("Hottest of 3 sensors"));
    EXPECT_EQ(max.label, "Hottest of 3 sensors");
    EXPECT_EQ(max.reading, ChartReading::max);
    EXPECT_EQ(max.morph, "maxTC1C,GONE,TC2C");
    EXPECT_EQ(max.color, Theme::chartPalette()[1]); // 7 wraps to the second colour
    EXPECT_EQ(max.samples, 3);

    const ChartSpec& missing = specs[5];
    EXPECT_TRUE(std::isnan(missing.live));
    // With neither a name nor a reading to take a display name from, the label falls back to the
    // key itself.
    EXPECT_EQ(missing.label, "GONE");
    EXPECT_FALSE(missing.subtitle.has_value());
    EXPECT_EQ(missing.color, Theme::chartPalette()[5]); // −1 wraps to the sixth

    const ChartSpec& named = specs[6];
    // The blanks around the stored name are trimmed for the label.
    EXPECT_EQ(named.label, "Mine");
    EXPECT_EQ(named.live, 40); // the first TC1C reading
}

TEST(ChartSpecTest, MorphKeyFollowsReadingAndSensorsNotTheName) {
    CustomChart a = chart({"A", "B"}, ChartReading::median);
    // The key is the reading's name followed by the sensor keys joined with commas, so it changes
    // exactly when the plotted data would, and a rename leaves it alone.
    EXPECT_EQ(ChartSpecs::morphKey(a), "medianA,B");
    CustomChart renamed = a;
    renamed.name = "Other";
    EXPECT_EQ(ChartSpecs::morphKey(renamed), ChartSpecs::morphKey(a));
    CustomChart reread = a;
    reread.reading = ChartReading::min;
    EXPECT_NE(ChartSpecs::morphKey(reread), ChartSpecs::morphKey(a));
}

} // namespace
