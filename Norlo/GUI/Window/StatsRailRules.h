#pragma once
// The stats rail's readings: which segments it shows, their texts and the colour role of each value.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <QColor>

#include "Norlo/GUI/Kit/Theme.h"
#include "NorloCore/TemperatureUnit.h"
#include "NorloSMC/FanService.h"

namespace norlo {

struct RailSegment {
    std::string id; // stable identity: "cpu", "gpu", the fan's SMC key, "cooling", "soc"
    std::string label;
    std::string value;
    std::optional<ThemeRole> color; // none: textPrimary
    bool operator==(const RailSegment&) const = default;
};

// The left and right speeds the wind lines are drawn with.
struct WindSpeeds {
    double left = 0;
    double right = 0;
    bool operator==(const WindSpeeds&) const = default;
};

// The rail's figures as last printed, slot by slot, with what each was printed from: a new reading that
// prints the same figure (the same whole degree, whole RPM or tenth of a watt) is not formatted again. The
// model publishes ten eased steps a second, and most of them change no figure.
class RailFigures {
public:
    // The texts formatTemperature(unit, celsius, 0), formatRPM(rpm) and StatsRailRules::socText(celsius)
    // give, each kept in slot `index`.
    std::string temperature(std::size_t index, TemperatureUnit unit, double celsius);
    std::string rpm(std::size_t index, double rpm);
    std::string watts(double displayTemp);
    // How many texts were formatted anew (tests).
    int formatted() const { return formatted_; }

private:
    struct Slot {
        bool set = false;
        TemperatureUnit unit = TemperatureUnit::celsius;
        double shown = 0; // the whole number printed, its sign kept ("-0")
        std::string text;
    };
    Slot& slot(std::size_t index);

    std::vector<Slot> slots_;
    std::string watts_; // the power's text without its unit
    bool wattsSet_ = false;
    int formatted_ = 0;
};

struct StatsRailRules {
    static constexpr double gpuEstimateOffset = 12;
    static constexpr double gpuEstimateFloor = 36;
    static constexpr double hotAbove = 88;
    static constexpr double warmAbove = 74;
    static constexpr double wideHeight = 52;
    static constexpr double compactHeight = 88;

    // The hottest graphics sensor; without one an estimate from the CPU that never drops below 36 °C.
    static double gpuTemp(std::span<const SensorReading> sensors, double displayTemp);
    // hot above 88, wheat above 74, else textPrimary.
    static ThemeRole cpuColor(double displayTemp);
    // The estimated power of the chip: (t − 62) × 0.42 + 18 watts, one decimal, never below zero.
    static double socWatts(double displayTemp);
    static std::string socText(double displayTemp);

    struct Input {
        double displayTemp = 0;
        std::span<const SensorReading> sensors; // the caller's list, read during segments()
        std::vector<FanInfo> fans;
        std::vector<double> fanDisplayRpms;
        std::vector<bool> failed; // by fan position; a missing entry counts as working
        TemperatureUnit unit = TemperatureUnit::celsius;
    };
    // `figures`, when given, keeps the texts from one call to the next (the rail's own).
    static std::vector<RailSegment> segments(const Input& in, RailFigures* figures = nullptr);
    static WindSpeeds windSpeeds(const std::vector<double>& fanDisplayRpms);
};

} // namespace norlo
