#pragma once
// A temporary override of the fan configuration (a boost, a held speed or a held preset) that carries
// the configuration to put back when it ends. It runs for a number of seconds or is held until cancelled.

#include <cmath>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace norlo {

enum class LeaseKind { boost, speed, preset };

std::string_view toString(LeaseKind kind);
std::optional<LeaseKind> parseLeaseKind(std::string_view raw);
std::vector<LeaseKind> allLeaseKinds();

template <typename Restore> struct Lease {
    LeaseKind kind;
    Restore restore;
    bool hold = false;
    double remaining = 0; // seconds left; 0 for a held lease
    double duration = 0;  // seconds the lease started with; 0 for a held lease

    // Absent seconds make a held lease. Zero or negative seconds make a lease that is inactive from the
    // start. Seconds that are not a number count as zero, and an endless lease is a held one, so that
    // the countdown and the progress share always stay finite.
    Lease(LeaseKind kind, Restore restore, std::optional<double> seconds)
        : kind(kind), restore(std::move(restore)) {
        if (!seconds || *seconds == std::numeric_limits<double>::infinity()) {
            hold = true;
        } else if (std::isfinite(*seconds)) {
            remaining = duration = *seconds;
        }
    }

    bool isActive() const { return hold || remaining > 0; }

    // Share of the lease still to run: 1 when held, 0 once ended.
    double fraction() const {
        if (hold) {
            return 1;
        }
        return duration > 0 ? remaining / duration : 0;
    }

    // Counts down by dt seconds; true exactly once, on the tick that used up the lease. A step that is
    // not a positive number is ignored: it would otherwise leave the lease ended without ever saying so,
    // and what it overrides would never be put back.
    bool tick(double dt) {
        if (hold || !(remaining > 0) || !(dt > 0)) {
            return false;
        }
        remaining -= dt;
        if (remaining < 0) {
            remaining = 0;
        }
        return remaining == 0;
    }

    void cancel() {
        hold = false;
        remaining = 0;
    }

    // A new lease that puts back what this one would have put back.
    Lease replacing(LeaseKind newKind, std::optional<double> seconds) const {
        return Lease(newKind, restore, seconds);
    }

    // The same countdown with something else to put back.
    Lease replacingRestore(Restore with) const {
        Lease copy = *this;
        copy.restore = std::move(with);
        return copy;
    }

    bool operator==(const Lease&) const = default;
};

} // namespace norlo
