#pragma once
// The capsule slider of constant mode: where fill, thumb and automatic-speed marker sit, and which
// fraction a pointer or an accessibility step hands to the model.

#include <algorithm>
#include <optional>

#include "NorloCore/FanCurve.h"

namespace norlo {

struct ConstantSliderGeometry {
    static constexpr double height = 28;
    static constexpr double radius = 14;
    static constexpr double minimumFill = 28; // the stub left at the minimum
    static constexpr double thumbWidth = 6;
    static constexpr double thumbHeight = 36;
    static constexpr double thumbRadius = 3;
    static constexpr double markerHeight = 36;
    static constexpr double accessibilityStep = 100; // RPM

    // A speed's place on the grid's range, limited to 0…1. Not a number (an empty range with the speed
    // at its end) counts as 0; a positive difference over an empty range gives 1.
    static double fraction(double rpm, const FanGrid& grid);
    static double fillWidth(double fraction, double width) { return std::max(fraction * width, minimumFill); }
    static double thumbX(double fraction, double width) { return fraction * width - thumbWidth / 2; }
    // The fraction a pointer at x asks for, passed on unlimited; none while the track has no usable
    // width (not laid out yet), so nothing reaches the model.
    static std::optional<double> pointerFraction(double x, double width);
    // The fraction an accessibility increment (+1) or decrement (−1) asks for.
    static double steppedFraction(double heldRpm, int direction, const FanGrid& grid);
};

} // namespace norlo
