#pragma once
// A simple thermal estimate for the heat-flow drawing and the history's power series: the temperature
// the chip settles at for a fan speed, the power at a temperature, and a first-order lag between them.

#include "NorloCore/FanCurve.h"

namespace norlo {

struct HeatFlow {
    // Half width of the heat ribbon in points: 8 at a standstill, 54 at full speed (8 without a
    // maximum speed to measure against).
    static double ribbonHalfWidth(double rpm, const FanGrid& grid);
    // 88 °C at the hardware minimum, 62 °C at full speed, straight between and beyond. A grid whose
    // range is empty counts a speed at or above its maximum as full speed and anything else as minimum.
    static double equilibriumTemp(double rpm, const FanGrid& grid);
    // 18 W at 62 °C, 0.42 W more per degree; not clamped.
    static double watts(double atTemp);
    // One step of dt seconds toward the equilibrium with a time constant of 3 s; 3 s or more arrives.
    // A step that is not a finite non-negative number, or an equilibrium that is not finite, holds the
    // current temperature; a current temperature that is not finite moves to the equilibrium.
    static double laggedTemp(double current, double equilibrium, double dt);
};

} // namespace norlo
