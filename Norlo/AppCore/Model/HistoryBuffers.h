#pragma once
// The model's per-second history of its four built-in quantities: control temperature, mean fan speed,
// estimated power and GPU temperature. The four lists grow together; long lists drop their oldest values
// in blocks so the costly removal from the front is rare.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "NorloCore/HistoryArchive.h"

namespace norlo {

struct HistoryBuffers {
    // A list is trimmed when it holds more than capacity + trimStep values, and then by trimStep.
    static constexpr std::size_t capacity = 88200;
    static constexpr std::size_t trimStep = 600;
    // Archive keys of the four series, in field order.
    static constexpr std::array<const char*, 4> keys = {"temp", "rpm", "watts", "gpu"};

    std::vector<double> temp;           // °C
    std::vector<double> rpm;            // RPM, mean of the responding fans (0 when none is)
    std::vector<double> watts;          // W, estimated from the control temperature
    std::vector<double> gpu;            // °C
    std::int64_t totalSamples = 0;      // samples ever appended: the absolute index of the next one
    std::optional<double> lastSampleAt; // seconds since the 2001 reference date; absent after a restore

    void append(double temp, double rpm, double watts, double gpu, std::optional<double> at);

    // The buffers as a history-file group: each series starts at totalSamples minus its length.
    HistoryArchive::Group archived() const;

    // Buffers from a history-file group. Every list covers the same absolute samples, ending just before
    // the group's totalSamples and as long as the longest series (at most `capacity`); a value a series does
    // not hold there is NaN, so the four lists always have equal lengths whatever the file held.
    static HistoryBuffers restored(const HistoryArchive::Group& group);

    bool operator==(const HistoryBuffers&) const = default;
};

} // namespace norlo
