/*
 * Models heat with straight-line formulas: fan speed gives a settling temperature, laggedTemp
 * walks the current temperature toward it, and watts turns a temperature into power.
 */
#include "NorloCore/HeatFlow.h"

#include <cmath>

namespace norlo {

double HeatFlow::ribbonHalfWidth(double rpm, const FanGrid& grid) {
    double width = rpm / grid.rpmMax * 46 + 8;
    return std::isfinite(width) ? width : 8;
}

double HeatFlow::equilibriumTemp(double rpm, const FanGrid& grid) {
    double share = grid.rpmMax > grid.hardwareMin
                       ? (rpm - grid.hardwareMin) / (grid.rpmMax - grid.hardwareMin)
                       : (rpm >= grid.rpmMax ? 1.0 : 0.0);
    // Halfway through the range, share is 0.5 and the result 75 °C.
    return 88 - 26 * share;
}

double HeatFlow::watts(double atTemp) {
    return 18 + 0.42 * (atTemp - 62);
}

double HeatFlow::laggedTemp(double current, double equilibrium, double dt) {
    if (!std::isfinite(dt) || dt < 0 || !std::isfinite(equilibrium)) {
        return current;
    }
    if (!std::isfinite(current)) {
        return equilibrium;
    }
    // Capped at 1 so that a long step cannot overshoot the equilibrium.
    double share = dt / 3 < 1 ? dt / 3 : 1;
    return current + (equilibrium - current) * share;
}

} // namespace norlo
