/*
 * Turns the model's readings into what the panel's tabs display: formatted figures, ramp colours,
 * bar fractions and sparkline samples, and resolves pinned slots to presets. The functions named
 * "of" and tiles take a const model and return plain values, with missing or non-finite readings
 * replaced along the way. SlotPreset::apply is the one function here that changes the model.
 */
#include "Norlo/GUI/Panel/PanelTabRules.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "Norlo/AppCore/Model/SheetModel.h"
#include "NorloCore/Localization.h"
#include "NorloCore/NumberFormat.h"
#include "NorloCore/SaturatingInt.h"
#include "NorloCore/SensorNaming.h"
#include "NorloCore/XrayRamp.h"

namespace norlo {

std::string fixedOneDecimal(double value) {
    if (!std::isfinite(value)) {
        return "\xE2\x80\x94";
    }
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1);
    std::string text(buffer, result.ptr);
    // A small negative such as -0.04 rounds to "-0.0"; the sign is dropped so that zero reads the
    // same from either side.
    if (text == "-0.0") {
        text = "0.0";
    }
    // The decimal separator of the interface language, as every other figure on screen.
    const std::string separator = NumberLocale::current().decimalSeparator;
    if (const auto dot = text.find('.'); dot != std::string::npos && separator != ".") {
        text.replace(dot, 1, separator);
    }
    return text;
}

std::vector<double> lastSamples(const std::vector<double>& series, std::size_t count) {
    // The newest samples are at the end: 50 samples with a count of 20 start at index 30. A series
    // no longer than the count is copied whole, which also keeps the subtraction from wrapping
    // below zero.
    const std::size_t from = series.size() > count ? series.size() - count : 0;
    return {series.begin() + std::ptrdiff_t(from), series.end()};
}

double estimatedWatts(double displayCelsius) {
    // A straight line through 18 W at 62 degrees, rising 0.42 W per degree: 72 gives 22.2. The
    // input must be Celsius, whatever unit is displayed.
    return (displayCelsius - 62) * 0.42 + 18;
}

double OverviewFigures::hottest(const std::vector<SensorReading>& sensors, double displayCelsius) {
    if (sensors.empty()) {
        return displayCelsius + unknownHotter;
    }
    double hottest = sensors.front().temp;
    for (const auto& s : sensors) {
        hottest = std::max(hottest, s.temp);
    }
    return hottest;
}

std::string OverviewFigures::headroomText(double hottestCelsius, TemperatureUnit unit) {
    // Past the throttle point the headroom stays at 0 rather than going negative. A headroom of 10
    // degrees Celsius reads as 18.0 in Fahrenheit.
    double headroom = std::max(0.0, throttleAt - hottestCelsius);
    const bool fahrenheit = unit == TemperatureUnit::fahrenheit;
    if (fahrenheit) {
        headroom = headroom * 9 / 5; // a difference: no offset
    }
    return fixedOneDecimal(headroom) + (fahrenheit ? "\xC2\xB0"
                                                     "F"
                                                   : "\xC2\xB0"
                                                     "C");
}

OverviewFigures OverviewFigures::of(const SheetModel& model, TemperatureUnit unit) {
    OverviewFigures f;
    f.headroom = headroomText(hottest(model.sensorsList(), model.displayTemp()), unit);
    f.power = fixedOneDecimal(estimatedWatts(model.displayTemp())) + " W";
    f.temps = lastSamples(model.history().temp, sparklineSamples);
    f.rpms = lastSamples(model.history().rpm, sparklineSamples);
    f.hasFans = !model.service().fans().empty();
    return f;
}

std::vector<SensorRow> SensorRow::of(const std::vector<SensorReading>& sensors, TemperatureUnit unit) {
    // Readings that are not numbers sort last so the sections' order stays well defined.
    const auto sections = SensorGroups::group<SensorReading>(
        sensors, [](const SensorReading& r) { return r.key; }, [](const SensorReading& r) { return r.name; },
        [](const SensorReading& r) { return std::isfinite(r.temp) ? r.temp : -INFINITY; });
    std::vector<SensorRow> rows;
    for (const auto& section : sections) {
        SensorRow row;
        row.group = section.group;
        row.title = SensorGroups::label(section.group);
        const SensorReading* hottest = &section.readings.front();
        for (const auto& r : section.readings) {
            // Comparisons with NaN are false, so without the second test a NaN in first place
            // would never give way to a real reading.
            if (r.temp > hottest->temp || (std::isnan(hottest->temp) && !std::isnan(r.temp))) {
                hottest = &r;
            }
        }
        row.hottestName = SensorNaming::display(hottest->name);
        // The row names one sensor and counts the others: three readings give "+2", a single one
        // leaves the count empty.
        if (section.readings.size() >= 2) {
            row.count = L("+%@", {std::to_string(section.readings.size() - 1)});
        }
        // Turns the -INFINITY used as a sort key above back into NaN, so a section without a
        // finite reading is not formatted as an infinite temperature.
        const double t = std::isfinite(section.hottest) ? section.hottest : NAN;
        row.temperature = formatTemperature(unit, t, 1);
        row.color = XrayRamp::color(std::isfinite(t) ? t : 0);
        rows.push_back(std::move(row));
    }
    return rows;
}

double FanRowValues::fractionOf(double rpm, double minRPM, double maxRPM) {
    // Written as a negation so that a NaN limit lands here too. Without a usable range the bar is
    // either full or empty.
    if (!(maxRPM > minRPM)) {
        return rpm >= minRPM ? 1 : 0;
    }
    // With limits 1200 and 6000, a speed of 3600 gives 0.5. Speeds outside the limits are clamped
    // to the ends, and a non-finite result counts as 0.
    const double f = (rpm - minRPM) / (maxRPM - minRPM);
    return std::isfinite(f) ? std::clamp(f, 0.0, 1.0) : 0;
}

FanRowValues FanRowValues::of(const SheetModel& model, int index) {
    FanRowValues v;
    const auto fans = model.service().fans();
    v.failed = model.isFanFailed(index);
    v.spinningUp = model.isSpinningUp(index);
    const auto& rpms = model.fanDisplayRpms();
    v.live = index >= 0 && index < int(rpms.size()) ? rpms[size_t(index)] : 0;
    v.held = model.speedSource(index) == SheetModel::SpeedSource::held;
    const auto& targets = model.fanTargets();
    // A held fan's bar stands at its target, while the speed text below still reports the live
    // value. An index without a target falls back to the live speed.
    v.shown = v.held && index >= 0 && index < int(targets.size()) ? targets[size_t(index)] : v.live;
    if (index >= 0 && index < int(fans.size())) {
        v.fraction = fractionOf(v.shown, fans[size_t(index)].minRPM, fans[size_t(index)].maxRPM);
    }
    v.speed = v.failed ? "\xE2\x80\x94" : formatRPM(v.live);
    return v;
}

std::string FansTabValues::wholeDegrees(double celsius, TemperatureUnit unit) {
    // An actual temperature, so Fahrenheit needs the offset of 32 that headroomText leaves out.
    const double value = unit == TemperatureUnit::fahrenheit ? celsius * 9 / 5 + 32 : celsius;
    return integerText(value, Rounding::toNearest) + "\xC2\xB0";
}

std::vector<StatTile> FansTabValues::tiles(const SheetModel& model, TemperatureUnit unit) {
    const double cpu = model.displayTemp();
    // Stays empty when the group has no finite reading, which is what lets the estimates below
    // take over.
    auto hottestIn = [&](SensorGroup group) -> std::optional<double> {
        std::optional<double> hottest;
        for (const auto& r : model.sensorsList()) {
            if (SensorGroups::of(r.key, r.name) == group && std::isfinite(r.temp)) {
                hottest = std::max(hottest.value_or(r.temp), r.temp);
            }
        }
        return hottest;
    };
    // Without a sensor of its own the tile is estimated from the CPU figure, with a floor: a CPU
    // at 70 gives GPU 58 and battery 52, a CPU at 40 gives the floors 36 and 28.
    const double gpu = hottestIn(SensorGroup::gpu).value_or(std::max(cpu - 12, 36.0));
    const double battery = hottestIn(SensorGroup::battery).value_or(std::max(cpu - 18, 28.0));
    auto ramp = [](double c) { return XrayRamp::color(std::isfinite(c) ? c : 0); };
    return {
        {L("CPU"), wholeDegrees(cpu, unit), ramp(cpu)},
        {L("GPU"), wholeDegrees(gpu, unit), ramp(gpu)},
        {L("Battery"), wholeDegrees(battery, unit), ramp(battery)},
        {L("estimated draw\x04"
           "Power"),
         L("%@W", {fixedOneDecimal(estimatedWatts(cpu))}), std::nullopt},
    };
}

std::pair<double, double> FansTabValues::airflowSpeeds(const std::vector<double>& rpms) {
    if (rpms.empty()) {
        return {0, 0};
    }
    // A single fan's speed stands for both sides; speeds after the second are not used.
    return {rpms[0], rpms.size() == 1 ? rpms[0] : rpms[1]};
}

std::vector<SlotPreset> SlotPreset::resolve(const std::vector<std::string>& pinned,
                                            const std::vector<CustomPreset>& customPresets) {
    std::vector<SlotPreset> out;
    for (const std::string& slot : pinned) {
        // Built-in presets are tried first, so a custom preset whose name parses as a built-in one
        // is not reached through its slot. The pinned order is kept, and a slot that matches
        // neither kind is left out.
        if (auto preset = parseFanPreset(slot)) {
            out.push_back({slot, displayName(*preset), preset, std::nullopt});
            continue;
        }
        for (const auto& custom : customPresets) {
            if (custom.name == slot) {
                out.push_back({slot, custom.name, std::nullopt, custom});
                break;
            }
        }
    }
    return out;
}

void SlotPreset::apply(SheetModel& model) const {
    if (builtIn) {
        model.applyPreset(*builtIn);
    } else if (custom) {
        model.applyCustomPreset(*custom);
    }
    // The preset is loaded first, then the mode is switched if needed, and the closing apply comes
    // last so that it acts on both.
    if (model.mode() != SheetModel::Mode::sensor) {
        model.setMode(SheetModel::Mode::sensor);
    }
    model.apply();
}

bool SlotPreset::autoSelected(const SheetModel& model) {
    return model.mode() == SheetModel::Mode::automatic;
}

bool SlotPreset::selected(const SheetModel& model) const {
    // Automatic mode overrides a matching id, so no preset slot appears selected together with the
    // automatic one.
    return !autoSelected(model) && model.configurationID() == id;
}

} // namespace norlo
