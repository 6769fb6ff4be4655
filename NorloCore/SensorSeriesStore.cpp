/*
 * Keeps one float buffer per tracked key and advances them all together, one sample per append.
 * Each buffer records the absolute index of its first value, so for a buffer made by track,
 * firstAbsolute plus the number of values equals totalSamples_ between calls. Lookups turn an
 * absolute index into an offset from that start.
 */
#include "NorloCore/SensorSeriesStore.h"

#include <algorithm>
#include <limits>

namespace norlo {

SensorSeriesStore SensorSeriesStore::restoring(const HistoryArchive::Group& group) {
    SensorSeriesStore store;
    store.totalSamples_ = group.totalSamples;
    store.buffers_ = group.series;
    return store;
}

HistoryArchive::Group SensorSeriesStore::archived() const {
    return {totalSamples_, buffers_};
}

void SensorSeriesStore::track(const std::set<std::string>& keys) {
    std::erase_if(buffers_, [&](const auto& entry) { return !keys.contains(entry.first); });
    for (const auto& key : keys) {
        // A key already tracked keeps its buffer; one added at sample 100 gets firstAbsolute 100,
        // the index of its next value.
        buffers_.try_emplace(key, Buffer{{}, totalSamples_});
    }
}

void SensorSeriesStore::reserveForNext(std::vector<float>& values) {
    // Doubling would end at 131,072 samples for a buffer that never holds more than longestBuffer: grow
    // geometrically up to that, then exactly to it.
    if (values.size() < values.capacity()) {
        return;
    }
    const auto longest = std::size_t(longestBuffer);
    // From 1,024 the request doubles up to 65,536; the next one, 131,072, is cut to 88,801.
    values.reserve(std::min(std::max(values.size() * 2, std::size_t(firstReserve)), longest));
}

void SensorSeriesStore::append(const std::map<std::string, double>& readings) {
    for (auto& [key, buffer] : buffers_) {
        auto it = readings.find(key);
        reserveForNext(buffer.values);
        buffer.values.push_back(it != readings.end() ? float(it->second)
                                                     : std::numeric_limits<float>::quiet_NaN());
        // At 88,801 values the oldest 600 go, leaving 88,201; firstAbsolute moves by the same 600
        // so the rest keep their absolute indexes.
        if (std::int64_t(buffer.values.size()) > capacity + trimChunk) {
            buffer.values.erase(buffer.values.begin(), buffer.values.begin() + trimChunk);
            buffer.firstAbsolute += trimChunk;
        }
    }
    ++totalSamples_;
}

std::optional<float> SensorSeriesStore::valueAt(const Buffer& buffer, std::int64_t absolute) {
    if (absolute < buffer.firstAbsolute) {
        return std::nullopt;
    }
    // The difference of two signed values with absolute >= first always fits unsigned.
    const auto offset = std::uint64_t(absolute) - std::uint64_t(buffer.firstAbsolute);
    if (offset >= buffer.values.size()) {
        return std::nullopt;
    }
    return buffer.values[std::size_t(offset)];
}

std::optional<float> SensorSeriesStore::value(const std::string& key, std::int64_t absolute) const {
    auto it = buffers_.find(key);
    if (it == buffers_.end()) {
        return std::nullopt;
    }
    return valueAt(it->second, absolute);
}

} // namespace norlo
