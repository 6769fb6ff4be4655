#pragma once
// Whether the helper's owner has an application alive and watching: the application says so on each of
// its control ticks, and silence for longer than the bound means it stopped, hangs or is gone. A
// connection that is merely open says nothing.

#include <chrono>
#include <optional>

namespace norlo {

struct OwnerWatch {
    using Clock = std::chrono::steady_clock;

    std::chrono::duration<double> bound;
    std::optional<Clock::time_point> lastHeard;

    void heard(Clock::time_point now) { lastHeard = now; }
    bool watching(Clock::time_point now) const { return lastHeard && now - *lastHeard <= bound; }
};

} // namespace norlo
