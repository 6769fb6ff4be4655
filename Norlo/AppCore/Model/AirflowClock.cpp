/*
 * Moves impeller angles and airflow phase by the time between two samples, keeping the last frame
 * and date between calls.
 */
#include "Norlo/AppCore/Model/AirflowClock.h"

#include <algorithm>
#include <cmath>

namespace norlo {

AirflowFrame AirflowClock::sample(double date, double leftRPM, double rightRPM, double maxRPM, bool hasFans,
                                  bool running) {
    const double now = date;
    if (!lastTime_ || !running) {
        lastTime_ = now;
        return frame_;
    }
    const double dt = now - *lastTime_;
    double steps = 0;
    if (std::isnan(dt) || dt < 0) {
        steps = 0;
    } else if (dt > 1.0 / 15.0) {
        // Four steps are exactly 1/15 s, so the cap meets the linear branch without a jump: 0.05 s
        // gives 3 steps, 0.5 s gives 4.
        steps = maxSteps;
    } else {
        steps = dt * 60.0;
    }
    if (!hasFans) {
        frame_.flow -= 1.1 * steps;
    } else {
        const double divisor = (std::isnan(maxRPM) || maxRPM < 1) ? 1.0 : maxRPM;
        const double leftFraction = std::max(leftRPM, 0.0) / divisor;
        const double rightFraction = std::max(rightRPM, 0.0) / divisor;
        frame_.left -= 6.4 * leftFraction * steps;
        frame_.right -= 6.4 * rightFraction * steps;
        frame_.flow -= 1.6 * (leftFraction + rightFraction) * steps;
    }
    lastTime_ = now;
    return frame_;
}

} // namespace norlo
