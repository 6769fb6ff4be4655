#pragma once
// For a fan steered by a curve: command the curve's speed, or hand the fan back to the system when the
// curve asks for less than the fan's hardware minimum. A band above the minimum keeps it from flapping.

namespace norlo {

struct FanHandoff {
    // RPM above the hardware minimum that a released fan's ask must reach before it is taken back.
    static constexpr double resumeBand = 100;

    struct Decision {
        enum class Kind { command, release };
        Kind kind = Kind::release;
        double rpm = 0; // the speed to command; 0 for a release

        static Decision command(double rpm) { return {Kind::command, rpm}; }
        static Decision release() { return {Kind::release, 0}; }
        bool isRelease() const { return kind == Kind::release; }

        bool operator==(const Decision& other) const {
            return kind == other.kind && (kind == Kind::release || rpm == other.rpm);
        }
    };

    bool released = false; // the fan is currently handed back to the system

    // Decides for one tick and updates released. A command's speed is the ask raised to minRPM, then
    // lowered to maxRPM. An ask that is not a number, or limits that are not finite, hand the fan back
    // to the system: it keeps the fan safe and never commands a speed that is not a number.
    Decision decide(double ask, double minRPM, double maxRPM);

    bool operator==(const FanHandoff&) const = default;
};

} // namespace norlo
