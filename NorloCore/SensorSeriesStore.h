#pragma once
// Per-second temperature history of the sensor keys that custom charts use, numbered absolutely so
// that series of different lengths line up.

#include "NorloCore/HistoryArchive.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace norlo {

class SensorSeriesStore {
public:
    static constexpr std::int64_t capacity = 88200; // 24.5 hours at one sample per second
    static constexpr std::int64_t trimChunk = 600;  // the front is dropped in blocks, not every second
    // The most a buffer ever holds: it is trimmed once it passes capacity + trimChunk.
    static constexpr std::int64_t longestBuffer = capacity + trimChunk + 1;
    static constexpr std::int64_t firstReserve = 1024;

    // Values in degrees C, oldest first, NaN for a second without a reading.
    using Buffer = HistoryArchive::Series;

    SensorSeriesStore() = default;
    // Takes the archived group as it stands: nothing is validated or trimmed.
    static SensorSeriesStore restoring(const HistoryArchive::Group& group);
    HistoryArchive::Group archived() const;

    std::int64_t totalSamples() const { return totalSamples_; }
    const std::map<std::string, Buffer>& buffers() const { return buffers_; }

    // Makes the tracked keys equal to the given set: new keys start empty at the current sample,
    // keys no longer given are dropped with their history.
    void track(const std::set<std::string>& keys);
    // One sample for every tracked key (NaN for keys the readings lack); untracked readings are ignored.
    void append(const std::map<std::string, double>& readings);

    // The value of a key at an absolute index; absent outside its buffer. A stored NaN is present.
    std::optional<float> value(const std::string& key, std::int64_t absolute) const;

    // The same for one buffer.
    static std::optional<float> valueAt(const Buffer& buffer, std::int64_t absolute);

    bool operator==(const SensorSeriesStore&) const = default;

private:
    static void reserveForNext(std::vector<float>& values);

    std::int64_t totalSamples_ = 0;
    std::map<std::string, Buffer> buffers_;
};

} // namespace norlo
