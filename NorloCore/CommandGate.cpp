/*
 * Limits fan writes by comparing each request with the last recorded one; allows and record both
 * update that state, and reset clears it.
 */
#include "NorloCore/CommandGate.h"

#include <cmath>

namespace norlo {

bool CommandGate::allows(double speed, double now) {
    if (!std::isfinite(speed) || !std::isfinite(now)) {
        return false;
    }
    if (lastWritten) {
        // Measured from the last write, not the last request, so small refused steps add up until
        // they pass.
        double change = std::fabs(speed - *lastWritten);
        bool urgent = change >= urgentJump;
        bool due = change >= deadband && now - lastTime >= minInterval;
        if (!urgent && !due) {
            return false;
        }
    }
    lastWritten = speed;
    lastTime = now;
    return true;
}

void CommandGate::record(double speed, double now) {
    if (!std::isfinite(speed) || !std::isfinite(now)) {
        return;
    }
    lastWritten = speed;
    lastTime = now;
}

void CommandGate::reset() {
    lastWritten.reset();
    lastTime = std::numeric_limits<double>::lowest();
}

} // namespace norlo
