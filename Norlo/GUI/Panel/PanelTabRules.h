#pragma once
// What the panel's three tabs show, as values computed from the model and the settings: the overview's
// figures, the sensors tab's rows, the fans tab's tiles and rows, and the preset row's chips.

#include <optional>
#include <string>
#include <vector>

#include "NorloCore/CustomPreset.h"
#include "NorloCore/FanPreset.h"
#include "NorloCore/RGB.h"
#include "NorloCore/SensorGroup.h"
#include "NorloCore/TemperatureUnit.h"
#include "NorloSMC/FanService.h"

namespace norlo {

class SheetModel;

// One decimal with "." whatever the locale; "—" for a value that is not a number.
std::string fixedOneDecimal(double value);
// The last `count` samples of a series, oldest first.
std::vector<double> lastSamples(const std::vector<double>& series, std::size_t count);
// The estimated chip power from the smoothed CPU temperature, in watts, unclamped.
double estimatedWatts(double displayCelsius);

struct OverviewFigures {
    static constexpr std::size_t sparklineSamples = 70;
    static constexpr double throttleAt = 100;   // °C
    static constexpr double unknownHotter = 12; // °C above the CPU when no sensor reports

    std::string headroom; // "18.0°C"
    std::string power;    // "18.0 W"
    std::vector<double> temps;
    std::vector<double> rpms;
    bool hasFans = false;

    static double hottest(const std::vector<SensorReading>& sensors, double displayCelsius);
    static std::string headroomText(double hottestCelsius, TemperatureUnit unit);
    static OverviewFigures of(const SheetModel& model, TemperatureUnit unit);
};

struct SensorRow {
    SensorGroup group;
    std::string title;
    std::string hottestName; // the first reading with the section's highest temperature
    std::string count;       // "+N" for the others, "" for a section of one
    std::string temperature;
    RGB color;

    static std::vector<SensorRow> of(const std::vector<SensorReading>& sensors, TemperatureUnit unit);
};

struct StatTile {
    std::string label;
    std::string value;
    std::optional<RGB> color; // none: the theme's primary text
};

struct FanRowValues {
    bool failed = false;
    bool spinningUp = false;
    bool held = false;
    double live = 0;
    double shown = 0;
    double fraction = 0;
    std::string speed; // the live speed, "—" when failed

    // The share of the fan's range a speed stands for, within 0…1; a zero range is full at or above it.
    static double fractionOf(double rpm, double minRPM, double maxRPM);
    static FanRowValues of(const SheetModel& model, int index);
};

struct FansTabValues {
    // CPU, GPU, Battery and Power.
    static std::vector<StatTile> tiles(const SheetModel& model, TemperatureUnit unit);
    // The airflow lines' two speeds: the first fan's, then the second's (the first's again with one fan).
    static std::pair<double, double> airflowSpeeds(const std::vector<double>& displayRpms);
    // "72°": whole degrees in the unit, halves away from zero; "—°" when unknown.
    static std::string wholeDegrees(double celsius, TemperatureUnit unit);
};

struct SlotPreset {
    std::string id;
    std::string label;
    std::optional<FanPreset> builtIn;
    std::optional<CustomPreset> custom;

    // One entry per pinned slot that names a built-in preset (first) or a custom one (the first of that
    // name); a slot naming neither gives none.
    static std::vector<SlotPreset> resolve(const std::vector<std::string>& pinned,
                                           const std::vector<CustomPreset>& customPresets);
    // Selects the entry's preset, switches to the curve unless already there, then commands every fan.
    void apply(SheetModel& model) const;
    // Auto is selected in Auto; a slot only outside Auto and when it is the active configuration.
    static bool autoSelected(const SheetModel& model);
    bool selected(const SheetModel& model) const;
};

} // namespace norlo
