#pragma once
// A damped spring that eases a value toward a target: display smoothing of temperatures and speeds, and
// the ramp of steered fan commands.

namespace norlo {

struct Spring {
    double value = 0;
    double velocity = 0;

    // Longest integration sub-step, in seconds.
    static constexpr double maxSubStep = 0.008;
    // Most sub-steps one call integrates (about 17 minutes of spring time).
    static constexpr long maxSubSteps = 131072;

    // Advances by dt seconds toward target; response is the undamped period in seconds, damping the
    // damping ratio (1: critically damped). Returns the new value. A step that is not a positive finite
    // number, or a target or damping that is not finite, changes nothing; a response that is not a
    // positive finite number moves straight to the target. The result is always finite for a finite
    // target.
    double step(double target, double dt, double response, double damping);

    bool operator==(const Spring&) const = default;
};

} // namespace norlo
