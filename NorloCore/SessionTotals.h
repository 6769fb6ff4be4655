#pragma once
// What the fans did since the application started (air moved, heat carried away, impeller turns, time
// the CPU ran hot), and the everyday comparisons the history screen's totals card shows. Estimates from
// fan speeds, the estimated SoC power and the CPU temperature; nothing here is measured directly.

#include <string>
#include <utility>

#include "NorloCore/TemperatureUnit.h"

namespace norlo {

struct SessionTotals {
    double seconds = 0;        // time covered by the ticks so far
    double airCubicMeters = 0; // air moved by the fans
    double heatJoules = 0;     // heat carried out of the SoC
    double revolutions = 0;    // impeller turns of both fans together
    double hotSeconds = 0;     // time with the CPU above hotTemp
    double peakTemp = 0;       // highest CPU temperature seen (°C), 0 until the first tick

    // Each blower moves this many cubic feet per minute at full speed.
    static constexpr double blowerCFM = 5.2;
    static constexpr double cubicMetersPerCubicFoot = 0.0283168;
    // Share of the SoC's power the fans carry away.
    static constexpr double heatShare = 0.78;
    // The CPU counts as hot strictly above this temperature (°C).
    static constexpr double hotTemp = 85;

    // Adds one step of dt seconds with the two fans' speeds (0 for a missing fan), the maximum fan
    // speed, the SoC power estimate (W) and the CPU temperature (°C). A step that is not a finite
    // non-negative number is ignored, and a quantity whose share of the step is not finite (a maximum
    // speed of 0, a speed or power that is not a number) is left as it was, so that one bad reading
    // cannot spoil the totals for the rest of the session.
    void tick(double dt, double leftRPM, double rightRPM, double maxRPM, double socW, double cpuTemp);

    // (value text, unit text) pairs for the totals card.
    std::pair<std::string, std::string> airDisplay() const;
    std::pair<std::string, std::string> heatDisplay() const;
    std::pair<std::string, std::string> revsDisplay() const;
    std::pair<std::string, std::string> hotDisplay() const;
    // The length of the session as one localised text ("45 s", "12 min", "1.5 h").
    std::string elapsedDisplay() const;

    bool operator==(const SessionTotals&) const = default;
};

// Everyday comparisons of the totals ("≈ 2.2 espressos heated").
struct Comparison {
    // The phrase for an amount of heat in joules, against the heat ladder.
    static std::string heat(double joules);
    // The phrase for an amount of air in cubic metres, against the air ladder.
    static std::string air(double cubicMeters);
    // How far the blade tips travelled; the history screen passes a radius of 0.04 m.
    static std::string bladeTravel(double revolutions, double impellerRadius);
    // The share of the session above 85 °C, or that it never got there (85 °C written in unit).
    static std::string hotShare(double hotSeconds, double totalSeconds, TemperatureUnit unit);
};

} // namespace norlo
