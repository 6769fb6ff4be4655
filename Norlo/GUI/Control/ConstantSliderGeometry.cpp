/*
 * Turns speeds and pointer positions into fractions of the slider's range, with plain arithmetic
 * and no stored state.
 */
#include "Norlo/GUI/Control/ConstantSliderGeometry.h"

#include <algorithm>
#include <cmath>

namespace norlo {

double ConstantSliderGeometry::fraction(double rpm, const FanGrid& grid) {
    const double f = (rpm - grid.hardwareMin) / (grid.rpmMax - grid.hardwareMin);
    // Tested before the clamp, which would let NaN through because its comparisons are all false.
    if (std::isnan(f)) {
        return 0;
    }
    return std::clamp(f, 0.0, 1.0);
}

std::optional<double> ConstantSliderGeometry::pointerFraction(double x, double width) {
    if (!std::isfinite(x) || !std::isfinite(width) || width <= 0) {
        return std::nullopt;
    }
    const double f = x / width;
    // Dividing by a tiny width can overflow to infinity.
    return std::isfinite(f) ? std::optional<double>(f) : std::nullopt;
}

double ConstantSliderGeometry::steppedFraction(double heldRpm, int direction, const FanGrid& grid) {
    return fraction(heldRpm + direction * accessibilityStep, grid);
}

} // namespace norlo
