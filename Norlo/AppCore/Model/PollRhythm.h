#pragma once
// The poll's beat, kept by the poll queue itself: beats fall at origin + k × interval (k ≥ 1). A beat
// that passes while a read is still being read or handed over is not made up later: the next read waits
// for the first beat after it, so a slow read stretches the interval instead of queueing reads.

#include <chrono>

namespace norlo {

struct PollRhythm {
    using TimePoint = std::chrono::steady_clock::time_point;
    using Duration = std::chrono::steady_clock::duration;

    TimePoint origin;
    Duration interval; // more than zero

    // The first beat strictly after `now` (the first beat when `now` is before the origin).
    TimePoint nextAfter(TimePoint now) const {
        if (now < origin) {
            return origin + interval;
        }
        return origin + ((now - origin) / interval + 1) * interval;
    }
};

} // namespace norlo
