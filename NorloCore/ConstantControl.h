#pragma once
// The constant-speed slider: a position from 0 to 1 to a target speed, and back.

#include "NorloCore/FanCurve.h"

namespace norlo {

struct ConstantControl {
    // The slider's last this-many RPM snap to the maximum.
    static constexpr double maxSnap = 10;
    // Targets between the ends snap to this step.
    static constexpr double step = 20;

    // The target speed at a slider fraction: the minimum at or below 0 (and for a fraction that is not
    // a number), the maximum within the last 10 RPM, otherwise the nearest 20-RPM step inside the range.
    // With a minimum not below the maximum, the minimum.
    static double target(double fraction, double minRPM, double maxRPM);
    // The same between the grid's hardware minimum and maximum speed.
    static double target(double fraction, const FanGrid& grid);
    // Where a speed sits between the grid's hardware minimum and maximum: 0 … 1, 0 for a speed that
    // is not a number.
    static double fraction(double rpm, const FanGrid& grid);
};

} // namespace norlo
