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
    double snapped = roundToStep(v, step);
    if (snapped < minRPM) {
        snapped = minRPM;
    }
    if (snapped >= maxRPM) {
        snapped = maxRPM;
    }
    return snapped;
}

} // namespace norlo
