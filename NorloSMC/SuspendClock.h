#pragma once
// How long the machine has been suspended since it booted: CLOCK_BOOTTIME counts suspended time and
// CLOCK_MONOTONIC does not, so their difference grows by exactly the length of each suspend (and, unlike
// the wall clock, never moves for anything else). A growth between two looks is a resume.

#include <time.h>

namespace norlo {

struct SuspendClock {
    // Growth of the suspended time between two looks that counts as a suspend, in seconds.
    static constexpr double resumeThreshold = 1.0;

    static double suspendedSeconds() { return seconds(CLOCK_BOOTTIME) - seconds(CLOCK_MONOTONIC); }

private:
    static double seconds(clockid_t clock) {
        timespec ts{};
        ::clock_gettime(clock, &ts);
        return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
    }
};

} // namespace norlo
