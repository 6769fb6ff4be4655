/*
 * Maps slider positions to fan speeds and back, with snapping on the way to a speed only.
 */
#include "NorloCore/ConstantControl.h"

#include <cmath>

#include "NorloCore/NumberFormat.h"

namespace norlo {

double ConstantControl::target(double fraction, double minRPM, double maxRPM) {
    if (!(minRPM < maxRPM)) {
        return minRPM;
    }
    if (std::isnan(fraction)) {
        return minRPM;
    }
    double f = fraction > 1 ? 1 : fraction;
    double v = minRPM + f * (maxRPM - minRPM);
    if (v <= minRPM) {
        return minRPM;
    }
    if (v >= maxRPM - maxSnap) {
        return maxRPM;
    }
    // Rounding can leave the range, hence the clamps: with a minimum of 1365, 1368 rounds to 1360
    // and is raised to 1365.
    double snapped = roundToStep(v, step);
    if (snapped < minRPM) {
        snapped = minRPM;
    }
    if (snapped >= maxRPM) {
        snapped = maxRPM;
    }
    return snapped;
}

double ConstantControl::target(double fraction, const FanGrid& grid) {
    return target(fraction, grid.hardwareMin, grid.rpmMax);
}

double ConstantControl::fraction(double rpm, const FanGrid& grid) {
    double f = (rpm - grid.hardwareMin) / (grid.rpmMax - grid.hardwareMin);
    // Written as a negation to catch NaN too, including 0 / 0 when both limits equal rpm.
    if (!(f >= 0)) {
        return 0;
    }
    return f > 1 ? 1 : f;
}

} // namespace norlo
