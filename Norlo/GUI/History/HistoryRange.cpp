/*
 * Answers every question about a range from one table of label, span and point count, and gathers
 * one row into the geometry the cards share.
 */
#include "Norlo/GUI/History/HistoryRange.h"

#include "NorloCore/Localization.h"

namespace norlo {

namespace {

struct RangeRow {
    const char* label;
    std::int64_t seconds;
    std::int64_t slotCount;
};

// Indexed by the enum's raw value, so the rows must stay in the order of HistoryRange.
constexpr std::array<RangeRow, 7> rangeRows = {{
    {Lkey("1m"), 60, 60},
    {Lkey("5m"), 300, 100},
    {Lkey("15m"), 900, 90},
    {Lkey("30m"), 1800, 90},
    {Lkey("1h"), 3600, 90},
    {Lkey("8h"), 28800, 96},
    {Lkey("24h"), 86400, 96},
}};

// The index isn't checked: a number from outside has to pass fromRaw first.
const RangeRow& row(HistoryRange range) {
    return rangeRows[std::size_t(range)];
}

} // namespace

std::optional<HistoryRange> HistoryRanges::fromRaw(int raw) {
    if (raw < 0 || raw >= int(rangeRows.size())) {
        return std::nullopt;
    }
    return HistoryRange(raw);
}

HistoryRange HistoryRanges::forPickerIndex(int index) {
    return fromRaw(index).value_or(HistoryRange::oneMinute);
}

std::string HistoryRanges::label(HistoryRange range) {
    return L(row(range).label);
}

std::int64_t HistoryRanges::seconds(HistoryRange range) {
    return row(range).seconds;
}

std::int64_t HistoryRanges::slotCount(HistoryRange range) {
    return row(range).slotCount;
}

// Whole-number division: fiveMinutes gives 300 / 100 = 3 samples a point, day 86400 / 96 = 900.
// The first branch keeps the result from falling to 0.
std::int64_t HistoryRanges::bucket(HistoryRange range) {
    const RangeRow& r = row(range);
    return r.seconds < r.slotCount ? 1 : r.seconds / r.slotCount;
}

ChartWindow ChartWindow::of(HistoryRange range, std::int64_t totalSamples,
                            std::optional<double> lastSampleAt) {
    return {HistoryRanges::slotCount(range), HistoryRanges::bucket(range), totalSamples, lastSampleAt,
            double(HistoryRanges::seconds(range))};
}

} // namespace norlo
