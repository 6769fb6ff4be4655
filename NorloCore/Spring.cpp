/*
 * Integrates a damped spring in short sub-steps, velocity first and then value from the new
 * velocity, and snaps onto the target once distance and speed are both tiny.
 */
#include "NorloCore/Spring.h"

#include <cmath>
#include <numbers>

namespace norlo {

namespace {

constexpr double restTolerance = 0.0005;

} // namespace

double Spring::step(double target, double dt, double response, double damping) {
    if (!std::isfinite(target) || !std::isfinite(damping) || !std::isfinite(dt) || dt <= 0) {
        return value;
    }
    if (!std::isfinite(response) || response <= 0 || !std::isfinite(value) || !std::isfinite(velocity)) {
        value = target;
        velocity = 0;
        return value;
    }
    // The cap is compared as a double, because a huge quotient would not fit a long. A dt of 0.02
    // gives ceil(2.5) = 3 sub-steps; at the cap h is maxSubStep and any time beyond it is dropped.
    double steps = std::ceil(dt / maxSubStep);
    long n = steps < 1 ? 1 : (steps > double(maxSubSteps) ? maxSubSteps : long(steps));
    double h = n == maxSubSteps ? maxSubStep : dt / double(n);
    double omega = 2 * std::numbers::pi / response;
    for (long i = 0; i < n; ++i) {
        velocity += h * (-omega * omega * (value - target) - 2 * damping * omega * velocity);
        value += h * velocity;
    }
    if (!std::isfinite(value) || !std::isfinite(velocity)) {
        // A response far shorter than a sub-step makes the integration blow up: settle instead.
        value = target;
        velocity = 0;
    } else if (std::fabs(value - target) < restTolerance && std::fabs(velocity) < restTolerance) {
        value = target;
        velocity = 0;
    }
    return value;
}

} // namespace norlo
