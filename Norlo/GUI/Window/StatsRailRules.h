#pragma once
// The stats rail's readings: which segments it shows, their texts and the colour role of each value.

#include <optional>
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

struct StatsRailRules {
    static constexpr double gpuEstimateOffset = 12;
    static constexpr double gpuEstimateFloor = 36;
    static constexpr double hotAbove = 88;
    static constexpr double warmAbove = 74;
    static constexpr double wideHeight = 52;
    static constexpr double compactHeight = 88;

    // The hottest graphics sensor; without one an estimate from the CPU that never drops below 36 °C.
    static double gpuTemp(const std::vector<SensorReading>& sensors, double displayTemp);
    // hot above 88, wheat above 74, else textPrimary.
    static ThemeRole cpuColor(double displayTemp);
    // The estimated power of the chip: (t − 62) × 0.42 + 18 watts, one decimal, never below zero.
    static double socWatts(double displayTemp);
    static std::string socText(double displayTemp);

    struct Input {
        double displayTemp = 0;
        std::vector<SensorReading> sensors;
        std::vector<FanInfo> fans;
        std::vector<double> fanDisplayRpms;
        std::vector<bool> failed; // by fan position; a missing entry counts as working
        TemperatureUnit unit = TemperatureUnit::celsius;
    };
    static std::vector<RailSegment> segments(const Input& in);
    static WindSpeeds windSpeeds(const std::vector<double>& fanDisplayRpms);
};

} // namespace norlo
