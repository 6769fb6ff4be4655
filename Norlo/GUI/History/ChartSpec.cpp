/*
 * Turns the model's buffers, live readings and settings into one ChartSpec per history card. The
 * built-in cards read HistoryBuffers, while the custom ones look up live sensor values by key and
 * get their series through callbacks in the inputs. Temperatures stay in °C until a spec is
 * filled, where the live value and the series are converted to the same unit and the series is cut
 * down to the window. drawnAlike then compares two finished specs, so a caller can tell whether a
 * card would look any different.
 */
#include "Norlo/GUI/History/ChartSpec.h"

#include <algorithm>
#include <cmath>

#include "Norlo/GUI/Kit/Theme.h"
#include "NorloCore/HeatFlow.h"
#include "NorloCore/Localization.h"
#include "NorloCore/SensorNaming.h"

namespace norlo {

// The sum is divided by the number of responding fans, not by the number of speeds found. With
// speeds 1200 and 1400 and responding positions 0, 1 and 2, position 2 adds nothing and the result
// is 2600 / 3, about 867. The early return keeps an empty list from dividing by zero.
double ChartSpecs::averageFanSpeed(const std::vector<double>& displayRpms,
                                   const std::vector<int>& responding) {
    if (responding.empty()) {
        return 0;
    }
    double sum = 0;
    for (int index : responding) {
        if (index >= 0 && std::size_t(index) < displayRpms.size()) {
            sum += displayRpms[std::size_t(index)];
        }
    }
    return sum / double(responding.size());
}

std::map<std::string, std::string> ChartSpecs::sensorNames(const std::vector<SensorReading>& sensors) {
    std::map<std::string, std::string> names;
    for (const SensorReading& reading : sensors) {
        // try_emplace leaves an existing entry alone, which is what makes the first reading of a
        // key win; operator[] with assignment would keep the last.
        names.try_emplace(reading.key, SensorNaming::display(reading.name));
    }
    return names;
}

std::map<std::string, double> ChartSpecs::sensorTemps(const std::vector<SensorReading>& sensors) {
    std::map<std::string, double> temps;
    for (const SensorReading& reading : sensors) {
        temps.try_emplace(reading.key, reading.temp);
    }
    return temps;
}

// Key order counts: keys A, B and keys B, A give different identities. The chart's name and
// palette slot are left out, so renaming or recolouring keeps the identity.
std::string ChartSpecs::morphKey(const CustomChart& chart) {
    std::string key(toString(chart.reading));
    for (std::size_t i = 0; i < chart.keys.size(); ++i) {
        if (i > 0) {
            key += ",";
        }
        key += chart.keys[i];
    }
    return key;
}

// Works on its own copy, so the history buffers passed in keep their °C values. In Celsius the
// copy is returned untouched.
std::vector<double> ChartSpecs::converted(std::vector<double> celsius, TemperatureUnit unit) {
    if (unit != TemperatureUnit::celsius) {
        for (double& v : celsius) {
            v = temperatureValue(unit, v);
        }
    }
    return celsius;
}

namespace {

// NaN never equals itself, so a plain == would report a difference for two series with the same
// gap.
bool sameNumber(double a, double b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

std::string printedLive(const ChartSpec& spec) {
    return spec.format ? spec.format(spec.live) : std::string();
}

} // namespace

// The checks that both or neither have a format and an edit action come first, so the live values
// are compared in the same way on both sides. With a format they are compared as text: 51.21 and
// 51.24 at one decimal both print 51.2 and count as alike. The four-iterator std::equal also
// returns false when the two strips differ in length.
bool ChartSpecs::drawnAlike(const ChartSpec& a, const ChartSpec& b) {
    const auto& p = a.strip.points;
    const auto& q = b.strip.points;
    return a.id == b.id && a.label == b.label && a.subtitle == b.subtitle && a.unit == b.unit &&
           a.samples == b.samples && a.color == b.color && a.reading == b.reading && a.morph == b.morph &&
           bool(a.edit) == bool(b.edit) && bool(a.format) == bool(b.format) &&
           (a.format ? printedLive(a) == printedLive(b) : sameNumber(a.live, b.live)) &&
           sameNumber(a.strip.phase, b.strip.phase) &&
           sameNumber(a.strip.secondsPerPoint, b.strip.secondsPerPoint) &&
           std::equal(p.begin(), p.end(), q.begin(), q.end(), sameNumber);
}

StripSeries ChartSpecs::strip(const std::vector<double>& series, const ChartWindow& window) {
    return stripSeries(series, window.totalSamples, window.slotCount, window.bucket, 0, 1);
}

std::vector<ChartSpec> ChartSpecs::builtIn(const ChartSpecInputs& in, const ChartWindow& window,
                                           const Theme& theme) {
    // Stands in when no history is given, so the cards are still built, with empty series. It is
    // static because the reference below outlives the expression that picks it.
    static const HistoryBuffers empty;
    const HistoryBuffers& history = in.history != nullptr ? *in.history : empty;
    const TemperatureUnit unit = in.unit;
    const std::string degreesUnit = temperatureSymbol(unit);
    const NumberLocale locale = in.locale;
    auto degrees = [locale](double v) { return localizedDecimal(v, 1, locale); };
    auto temperature = [unit](double celsius) { return temperatureValue(unit, celsius); };

    // Until a GPU sample exists, the figure is the displayed temperature less 12 °C, so 60 gives
    // 48. The subtraction is done in °C and converted afterwards; taking 12 off a Fahrenheit
    // figure would give another result.
    const double gpuLive = history.gpu.empty() ? in.displayTemp - 12 : history.gpu.back();

    std::vector<ChartSpec> specs;
    // The values are matched to ChartSpec's fields by position, so reordering the struct means
    // reordering each of these lists. The last, empty one is the edit action.
    specs.push_back({cpuTemp,
                     L("CPU temperature"),
                     std::nullopt,
                     degreesUnit,
                     temperature(in.displayTemp),
                     strip(converted(history.temp, unit), window),
                     history.totalSamples,
                     theme.accent,
                     std::nullopt,
                     "",
                     degrees,
                     {}});
    specs.push_back({gpuTemp,
                     L("GPU temperature"),
                     std::nullopt,
                     degreesUnit,
                     temperature(gpuLive),
                     strip(converted(history.gpu, unit), window),
                     history.totalSamples,
                     Theme::gpuTeal(),
                     std::nullopt,
                     "",
                     degrees,
                     {}});
    specs.push_back({socPower,
                     L("SoC power"),
                     std::nullopt,
                     "W",
                     HeatFlow::watts(in.displayTemp),
                     strip(history.watts, window),
                     history.totalSamples,
                     Theme::powerViolet(),
                     std::nullopt,
                     "",
                     [](double v) { return localizedDecimal(v, 1, NumberLocale::posix()); },
                     {}});
    specs.push_back({fanSpeed,
                     L("Fan speed"),
                     std::nullopt,
                     L("avg RPM"),
                     averageFanSpeed(in.fanDisplayRpms, in.respondingFanIndices),
                     strip(history.rpm, window),
                     history.totalSamples,
                     theme.wheat,
                     std::nullopt,
                     "",
                     [](double v) { return formatRPM(v); },
                     {}});
    return specs;
}

std::vector<ChartSpec> ChartSpecs::custom(const ChartSpecInputs& in, const ChartWindow& window) {
    const std::map<std::string, std::string> names = sensorNames(in.sensors);
    const std::map<std::string, double> temps = sensorTemps(in.sensors);
    const TemperatureUnit unit = in.unit;
    const NumberLocale locale = in.locale;
    auto degrees = [locale](double v) { return localizedDecimal(v, 1, locale); };

    std::vector<ChartSpec> specs;
    specs.reserve(in.charts.size());
    for (const CustomChart& chart : in.charts) {
        std::vector<double> values;
        values.reserve(chart.keys.size());
        for (const std::string& key : chart.keys) {
            auto found = temps.find(key);
            // A key with no current reading adds NaN instead of being skipped, so values keeps one
            // entry per key, in key order, for aggregate.
            values.push_back(found != temps.end() ? found->second : std::nan(""));
        }
        const double live = temperatureValue(unit, aggregate(values, chart.reading));
        // Both callbacks may be unset: the card then has an empty series and a sample count of 0.
        std::vector<double> series = in.series ? in.series(chart) : std::vector<double>{};
        ChartSpec spec;
        spec.id = chart.id.toString();
        spec.label = chart.title(names);
        spec.subtitle = chart.reduction();
        spec.unit = temperatureSymbol(unit);
        spec.live = live;
        spec.strip = strip(converted(std::move(series), unit), window);
        spec.samples = in.sampleCount ? in.sampleCount(chart) : 0;
        spec.color = Theme::chartColor(chart.paletteIndex);
        spec.reading = chart.reading;
        spec.morph = morphKey(chart);
        spec.format = degrees;
        specs.push_back(std::move(spec));
    }
    return specs;
}

std::vector<ChartSpec> ChartSpecs::all(const ChartSpecInputs& in, const ChartWindow& window,
                                       const Theme& theme) {
    std::vector<ChartSpec> specs = builtIn(in, window, theme);
    // The temporary vector lives until the loop ends, so its specs can be moved out instead of
    // copied.
    for (ChartSpec& spec : custom(in, window)) {
        specs.push_back(std::move(spec));
    }
    return specs;
}

} // namespace norlo
