#pragma once
// The two clocks the application core reads, behind one interface so that tests can drive time.

namespace norlo {

class Clock {
public:
    virtual ~Clock() = default;
    // Seconds of monotonic system uptime (excludes suspend): control timing.
    virtual double uptime() const = 0;
    // Wall-clock date in seconds since 00:00:00 UTC on 1 January 2001: history stamps, revert time.
    virtual double now() const = 0;

    // Seconds between the Unix epoch and the 2001 reference date.
    static constexpr double referenceDateOffset = 978307200.0;
};

// The process's real clocks.
class SystemClock final : public Clock {
public:
    double uptime() const override;
    double now() const override;
    // One instance for the whole process.
    static SystemClock& shared();
};

} // namespace norlo
