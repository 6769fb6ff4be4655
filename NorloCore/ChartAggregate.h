#pragma once
// One custom chart's reduced line, one value per sample, extended sample by sample and rebuilt only
// when the chart or the sample numbering changed under it.

#include "NorloCore/CustomChart.h"
#include "NorloCore/SensorSeriesStore.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace norlo {

class ChartAggregate {
public:
    // What the values were computed for: the chart's keys (as a set) and its reading.
    struct Signature {
        std::set<std::string> keys;
        ChartReading reading = ChartReading::average;

        Signature() = default;
        explicit Signature(const CustomChart& chart);
        bool operator==(const Signature&) const = default;
    };

    // No values yet; the first advance rebuilds.
    explicit ChartAggregate(const CustomChart& chart);
    // From ready values (demonstration data): the newest max(totalSamples, 0) of them.
    static ChartAggregate seeded(const std::vector<double>& values, std::int64_t totalSamples,
                                 const CustomChart& chart);

    // The chart's line computed from the store, over the newest tail samples when a tail is given.
    static ChartAggregate rebuilt(const SensorSeriesStore& store, const CustomChart& chart,
                                  std::optional<std::int64_t> tail = std::nullopt);

    // Whether an aggregate is still valid for the chart at the store's sample count, given the keys that
    // just started or stopped being tracked.
    static bool canContinue(const ChartAggregate& aggregate, const CustomChart& chart,
                            std::int64_t totalSamples, const std::set<std::string>& moved);

    // Brings the aggregate up to date after one append to the store.
    void advance(const SensorSeriesStore& store, const CustomChart& chart);

    // Whether a redraw cross-fades instead of morphing point by point.
    static bool repaintCrossfades(std::string_view oldMorph, std::string_view newMorph, std::int64_t oldCount,
                                  std::int64_t newCount);

    const std::vector<double>& values() const { return values_; }
    std::int64_t firstAbsolute() const { return firstAbsolute_; }
    const Signature& signature() const { return signature_; }

    bool operator==(const ChartAggregate&) const = default;

private:
    ChartAggregate() = default;
    void trimFront();

    std::vector<double> values_;
    std::int64_t firstAbsolute_ = 0;
    Signature signature_;
};

} // namespace norlo
