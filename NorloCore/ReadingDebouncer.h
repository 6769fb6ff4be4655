#pragma once
// Steadies a jittery fan-speed reading: small wobbles never move the shown value, large jumps show at
// once. One per fan.

#include <deque>

namespace norlo {

class ReadingDebouncer {
public:
    // A windowSize below 1 counts as 1.
    ReadingDebouncer(double initial, int windowSize, double deadband)
        : value(initial), windowSize(windowSize < 1 ? 1 : windowSize), deadband(deadband) {}

    // Takes a raw reading and returns the steadied value. A reading that is not finite is ignored;
    // while the steadied value itself is not finite (a debouncer started without a reading), the
    // first finite reading is taken as it is.
    double add(double reading);

    double value;
    int windowSize;
    double deadband;

    bool operator==(const ReadingDebouncer&) const = default;

private:
    std::deque<double> window; // latest raw readings, oldest first
};

} // namespace norlo
