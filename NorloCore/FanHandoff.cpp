#include "NorloCore/FanHandoff.h"

#include <cmath>

namespace norlo {

FanHandoff::Decision FanHandoff::decide(double ask, double minRPM, double maxRPM) {
    if (std::isnan(ask) || !std::isfinite(minRPM) || !std::isfinite(maxRPM) || ask < minRPM) {
        released = true;
        return Decision::release();
    }
    if (ask >= minRPM + resumeBand) {
        released = false;
    } else if (released) {
        return Decision::release();
    }
    // Lower bound first, then the upper one: with crossed limits the maximum wins.
    double rpm = ask < minRPM ? minRPM : ask;
    if (rpm > maxRPM) {
        rpm = maxRPM;
    }
    return Decision::command(rpm);
}

} // namespace norlo
