#pragma once
// Decides whether a new fan target is worth a round trip to the helper: small changes wait for a
// minimum interval, large ones go at once. One gate per commanded fan.

#include <limits>
#include <optional>

namespace norlo {

class CommandGate {
public:
    CommandGate(double deadband, double minInterval, double urgentJump)
        : deadband(deadband), minInterval(minInterval), urgentJump(urgentJump) {}

    // Whether to write speed at time now (seconds); an allowed write is recorded before it is made.
    // A speed or time that is not finite is always refused and changes nothing.
    bool allows(double speed, double now);
    // Records a write made without asking the gate; ignored when speed or time is not finite.
    void record(double speed, double now);
    std::optional<double> lastCommand() const { return lastWritten; }
    // Forgets the last write, so that the next request is allowed.
    void reset();

    double deadband;    // RPM: smallest change worth a write after the minimum interval
    double minInterval; // seconds between ordinary writes
    double urgentJump;  // RPM: a change at least this large is written at once

    bool operator==(const CommandGate&) const = default;

private:
    std::optional<double> lastWritten;
    double lastTime = std::numeric_limits<double>::lowest();
};

} // namespace norlo
