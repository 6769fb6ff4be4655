#pragma once
// What one history card shows, and how the screen builds the four built-in cards and one card per
// custom chart from the model's buffers, the live readings and the settings.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QColor>

#include "Norlo/AppCore/Model/HistoryBuffers.h"
#include "Norlo/GUI/History/HistoryRange.h"
#include "NorloCore/CustomChart.h"
#include "NorloCore/NumberFormat.h"
#include "NorloCore/StripSeries.h"
#include "NorloCore/TemperatureUnit.h"
#include "NorloSMC/FanService.h"

namespace norlo {

struct Theme;

struct ChartSpec {
    std::string id;                      // "cpuTemp", "gpuTemp", "socPower", "fanSpeed" or a chart's id
    std::string label;                   // card title
    std::optional<std::string> subtitle; // custom charts of two or more sensors
    std::string unit;                    // shown with the live value
    double live = 0;                     // in the display unit; may be NaN
    StripSeries strip;                   // the points to draw
    std::int64_t samples = 0;            // samples the series has recorded
    QColor color;
    std::optional<ChartReading> reading; // custom charts only
    std::string morph;                   // identity of the trace; empty for built-ins
    std::function<std::string(double)> format;
    std::function<void()> edit; // opens the editor; empty for built-ins
};

// Everything the specs are computed from, read afresh at each redraw.
struct ChartSpecInputs {
    const HistoryBuffers* history = nullptr;
    double displayTemp = 0;                // °C
    std::vector<double> fanDisplayRpms;    // per fan position
    std::vector<int> respondingFanIndices; // ascending fan positions
    std::vector<SensorReading> sensors;
    std::vector<CustomChart> charts;
    TemperatureUnit unit = TemperatureUnit::celsius;
    NumberLocale locale; // for temperatures; the power figure always uses a point
    std::function<std::vector<double>(const CustomChart&)> series; // per-second aggregate, °C
    std::function<std::int64_t(const CustomChart&)> sampleCount;
};

struct ChartSpecs {
    static constexpr const char* cpuTemp = "cpuTemp";
    static constexpr const char* gpuTemp = "gpuTemp";
    static constexpr const char* socPower = "socPower";
    static constexpr const char* fanSpeed = "fanSpeed";

    // The four built-in specs in natural order, then one per custom chart in stored order.
    static std::vector<ChartSpec> all(const ChartSpecInputs& in, const ChartWindow& window,
                                      const Theme& theme);
    static std::vector<ChartSpec> builtIn(const ChartSpecInputs& in, const ChartWindow& window,
                                          const Theme& theme);
    static std::vector<ChartSpec> custom(const ChartSpecInputs& in, const ChartWindow& window);

    // Mean display speed over the responding fans (a position without a speed adds 0); 0 when none.
    static double averageFanSpeed(const std::vector<double>& displayRpms, const std::vector<int>& responding);
    // Each key's display name, the first reading of a repeated key winning.
    static std::map<std::string, std::string> sensorNames(const std::vector<SensorReading>& sensors);
    // Each key's temperature (°C), the first reading of a repeated key winning.
    static std::map<std::string, double> sensorTemps(const std::vector<SensorReading>& sensors);
    // The trace identity: the reading's name followed by the keys joined with ",".
    static std::string morphKey(const CustomChart& chart);
    // Every element converted to the display unit; NaN stays NaN.
    static std::vector<double> converted(std::vector<double> celsius, TemperatureUnit unit);
    // A series reduced to bucket means for the window.
    static StripSeries strip(const std::vector<double>& series, const ChartWindow& window);
    // Whether two specs draw the same card: every field the card prints or draws, the live value as it is
    // printed, a missing point (NaN) like a missing point. Whether a card can be edited counts; the
    // actions themselves do not.
    static bool drawnAlike(const ChartSpec& a, const ChartSpec& b);
};

} // namespace norlo
