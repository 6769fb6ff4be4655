#pragma once
// Watches fans that were commanded while standing still: a parked fan takes a while to start turning,
// and the interface and the lease countdown wait for it.

#include <map>
#include <optional>
#include <set>

namespace norlo {

class SpinUp {
public:
    // A reading at or above this many RPM means the fan turns.
    static constexpr double turningRPM = 300;
    // Seconds a watch lasts before it gives up.
    static constexpr double patience = 30;

    // Whether any fan is being watched.
    bool isPending() const { return !since_.empty(); }
    bool isPending(int fanIndex) const { return since_.contains(fanIndex); }
    // The watched fans and the time each watch started.
    const std::map<int, double>& since() const { return since_; }

    // A fan was commanded at time now with its last reading: watch it if it stands still. A reading
    // that is absent or not a number, or a time that is not finite, starts no watch (it could never run
    // out, and the lease countdown would wait for ever).
    void expect(int fanIndex, std::optional<double> reading, double now);
    // Current readings by fan index: a turning fan ends its watch and is trusted again; a watch that
    // has lasted the full patience gives up.
    void observe(const std::map<int, double>& readings, double now);
    // Forgets the fan entirely, given-up mark included.
    void release(int fanIndex);
    // Ends every watch; fans that gave up stay given up.
    void clear() { since_.clear(); }

    bool operator==(const SpinUp&) const = default;

private:
    std::map<int, double> since_;
    std::set<int> gaveUp;
};

} // namespace norlo
