/*
 * Reduces the sensor series of one custom chart to a single value per sample. values_ is an
 * unbroken run whose first element belongs to sample firstAbsolute_, so firstAbsolute_ plus the
 * size is the sample count the run reaches. advance appends one value when that count is exactly
 * one short of the store's and the signature still matches; otherwise it recomputes the line
 * through rebuilt. Both gather the keys' values at a sample into a row, NaN where one is absent,
 * and reduce that row.
 */
#include "NorloCore/ChartAggregate.h"

#include <algorithm>
#include <array>
#include <limits>

namespace norlo {

namespace {

constexpr double noValue = std::numeric_limits<double>::quiet_NaN();
constexpr std::int64_t maxValues = SensorSeriesStore::capacity + SensorSeriesStore::trimChunk;

} // namespace

ChartAggregate::Signature::Signature(const CustomChart& chart)
    : keys(chart.keys.begin(), chart.keys.end()), reading(chart.reading) {}

ChartAggregate::ChartAggregate(const CustomChart& chart) : signature_(chart) {}

ChartAggregate ChartAggregate::seeded(const std::vector<double>& values, std::int64_t totalSamples,
                                      const CustomChart& chart) {
    ChartAggregate out(chart);
    // Five values with a total of 100 are all kept and start at sample 95; with a total of 3 only
    // the last three stay, starting at 0. A negative total keeps none.
    const auto kept =
        std::min<std::uint64_t>(values.size(), std::uint64_t(std::max<std::int64_t>(totalSamples, 0)));
    out.values_.assign(values.end() - std::ptrdiff_t(kept), values.end());
    out.firstAbsolute_ = std::max<std::int64_t>(totalSamples - std::int64_t(kept), 0);
    return out;
}

ChartAggregate ChartAggregate::rebuilt(const SensorSeriesStore& store, const CustomChart& chart,
                                       std::optional<std::int64_t> tail) {
    const std::int64_t total = store.totalSamples();
    ChartAggregate out(chart);
    // The early returns below hand back an empty run placed at the store's end, as when a single
    // key has no buffer.
    out.firstAbsolute_ = total;

    std::vector<const SensorSeriesStore::Buffer*> buffers;
    for (const auto& key : chart.keys) {
        auto it = store.buffers().find(key);
        if (it == store.buffers().end()) {
            return out;
        }
        buffers.push_back(&it->second);
    }
    if (buffers.empty()) {
        return out;
    }
    // The line starts at the latest firstAbsolute among the buffers. With buffers from 10 and 40
    // and a total of 100 it covers 40 to 99; a tail of 20 moves the start to 80.
    std::int64_t start = std::numeric_limits<std::int64_t>::min();
    for (const auto* buffer : buffers) {
        start = std::max(start, buffer->firstAbsolute);
    }
    // Past this check start never exceeds total, so the size passed to reserve below cannot wrap
    // around.
    if (start > total) {
        return out;
    }
    if (tail) {
        start = std::max(start, total - std::max<std::int64_t>(*tail, 0));
    }
    // A store in steady state never holds more than this many samples; a restored one that claims far
    // more samples than its buffers hold would otherwise make a rebuild run for ever.
    start = std::max(start, total - maxValues);

    std::vector<double> row(buffers.size());
    out.values_.reserve(std::size_t(total - start));
    for (std::int64_t i = start; i < total; ++i) {
        for (std::size_t k = 0; k < buffers.size(); ++k) {
            auto v = SensorSeriesStore::valueAt(*buffers[k], i);
            row[k] = v ? double(*v) : noValue;
        }
        out.values_.push_back(reduced(row, row.size(), chart.reading));
    }
    out.firstAbsolute_ = start;
    return out;
}

bool ChartAggregate::canContinue(const ChartAggregate& aggregate, const CustomChart& chart,
                                 std::int64_t totalSamples, const std::set<std::string>& moved) {
    if (aggregate.signature_ != Signature(chart) || aggregate.values_.empty() ||
        aggregate.firstAbsolute_ + std::int64_t(aggregate.values_.size()) != totalSamples) {
        return false;
    }
    // The signature holds only keys and reading, so it cannot show that a key's tracking started
    // or stopped; moved tells that.
    return std::none_of(chart.keys.begin(), chart.keys.end(),
                        [&](const auto& key) { return moved.contains(key); });
}

void ChartAggregate::advance(const SensorSeriesStore& store, const CustomChart& chart) {
    const std::int64_t total = store.totalSamples();
    if (total == 0) {
        return;
    }
    // A run of 50 values from sample 100 ends at 149; a total of 151 means only sample 150 is new.
    // Two appends since the last call, or none, fail this test and lead to a rebuild.
    if (signature_ == Signature(chart) && !values_.empty() &&
        firstAbsolute_ + std::int64_t(values_.size()) + 1 == total) {
        // One reduction of at most a few values per tick; the common case allocates nothing.
        std::array<double, CustomChart::maxKeys> fixed;
        std::vector<double> spill;
        std::span<double> row;
        if (chart.keys.size() <= fixed.size()) {
            row = std::span(fixed).first(chart.keys.size());
        } else {
            spill.resize(chart.keys.size());
            row = spill;
        }
        for (std::size_t k = 0; k < chart.keys.size(); ++k) {
            auto v = store.value(chart.keys[k], total - 1);
            row[k] = v ? double(*v) : noValue;
        }
        values_.push_back(reduced(row, row.size(), chart.reading));
        trimFront();
        return;
    }
    *this = rebuilt(store, chart);
}

void ChartAggregate::trimFront() {
    // Dropping a whole chunk at a time spares an erase at the front on each append. firstAbsolute_
    // moves by the same amount, so the run still ends at the same sample.
    if (std::int64_t(values_.size()) > maxValues) {
        values_.erase(values_.begin(), values_.begin() + SensorSeriesStore::trimChunk);
        firstAbsolute_ += SensorSeriesStore::trimChunk;
    }
}

bool ChartAggregate::repaintCrossfades(std::string_view oldMorph, std::string_view newMorph,
                                       std::int64_t oldCount, std::int64_t newCount) {
    return oldMorph != newMorph && oldCount != newCount;
}

} // namespace norlo
