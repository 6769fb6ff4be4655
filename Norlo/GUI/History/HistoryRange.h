#pragma once
// The seven spans the history screen shows, and the sampling geometry every card shares for one of them.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace norlo {

enum class HistoryRange { oneMinute = 0, fiveMinutes, fifteenMinutes, thirtyMinutes, hour, eightHours, day };

struct HistoryRanges {
    static constexpr std::array<HistoryRange, 7> allCases = {HistoryRange::oneMinute,
                                                             HistoryRange::fiveMinutes,
                                                             HistoryRange::fifteenMinutes,
                                                             HistoryRange::thirtyMinutes,
                                                             HistoryRange::hour,
                                                             HistoryRange::eightHours,
                                                             HistoryRange::day};

    // The range of a raw value 0...6; none outside.
    static std::optional<HistoryRange> fromRaw(int raw);
    // What the range picker selects for an index: oneMinute for one that names no range.
    static HistoryRange forPickerIndex(int index);

    // The localised label ("1m" … "24h").
    static std::string label(HistoryRange range);
    // The span of time a chart covers.
    static std::int64_t seconds(HistoryRange range);
    // How many points a chart draws across that span.
    static std::int64_t slotCount(HistoryRange range);
    // Samples (one a second) averaged into one point: 1 when seconds < slots, else seconds / slots.
    static std::int64_t bucket(HistoryRange range);
};

// The geometry shared by every card for the selected range.
struct ChartWindow {
    std::int64_t slotCount = 60;
    std::int64_t bucket = 1;
    std::int64_t totalSamples = 0;      // samples the model's buffers have recorded
    std::optional<double> lastSampleAt; // time of the newest sample, on the model's clock
    double seconds = 60;

    static ChartWindow of(HistoryRange range, std::int64_t totalSamples, std::optional<double> lastSampleAt);
    bool operator==(const ChartWindow&) const = default;
};

} // namespace norlo
