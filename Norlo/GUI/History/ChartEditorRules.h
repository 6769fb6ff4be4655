#pragma once
// The texts and enabled states of the custom chart editor, from its draft and the live readings.

#include <string>
#include <vector>

#include "NorloCore/CustomChart.h"
#include "NorloCore/TemperatureUnit.h"
#include "NorloSMC/FanService.h"

namespace norlo {

struct ChartEditorRules {
    static constexpr double disabledOpacity = 0.45;

    // "Name this chart" with nothing chosen, else the chart's title over the readings' display names.
    static std::string unnamedPlaceholder(const CustomChart& draft,
                                          const std::vector<SensorReading>& readings);
    // The preview card's caption: the reduction text, else the unnamed placeholder.
    static std::string caption(const CustomChart& draft, const std::vector<SensorReading>& readings);
    // The draft's reading over the chosen keys' current temperatures (°C); NaN when none has a reading.
    static double previewValue(const CustomChart& draft, const std::vector<SensorReading>& readings);
    // "SENSORS · 2 of 8".
    static std::string sensorsTitle(std::size_t chosen);
    static std::string title(bool isNew);
    static std::string saveTitle(bool isNew);
    // The reading matters only over two or more sensors.
    static bool readingEnabled(const CustomChart& draft) { return draft.keys.size() >= 2; }
    // A chart needs a sensor; a new one also needs room among the stored charts.
    static bool saveEnabled(const CustomChart& draft, bool isNew, std::size_t storedCharts);
    // Whether the sheet says that no more charts fit (a new chart while the most are stored).
    static bool atChartLimit(bool isNew, std::size_t storedCharts) {
        return isNew && storedCharts >= CustomChart::maxCharts;
    }
    // The chart area's message while the series has fewer than two values.
    static std::string emptyPreviewMessage(const CustomChart& draft);
    // The series in the display unit.
    static std::vector<double> displaySeries(std::vector<double> celsius, TemperatureUnit unit);
};

} // namespace norlo
