#pragma once
// The geometry of the scrolling history charts: bucket means aligned to absolute sample numbers, the
// scroll phase, the first point's x, a padded value axis with round steps, and drawable runs.

#include "NorloCore/MorphPadding.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace norlo {

struct StripSeries {
    std::vector<double> points; // bucket means, oldest first; NaN for a bucket without a finite sample
    double phase = 0;           // 0...1: how far the strip has scrolled into the next bucket
    double secondsPerPoint = 0;
    bool operator==(const StripSeries&) const = default;
};

struct ChartDomain {
    double lo = 0;
    double hi = 1;
    bool operator==(const ChartDomain&) const = default;
};

// A half-open index range [begin, end).
struct IndexRange {
    std::size_t begin = 0;
    std::size_t end = 0;
    bool operator==(const IndexRange&) const = default;
};

// Bucket means of a per-sample series whose newest value has the absolute index totalSamples - 1;
// at most slots + 2 complete buckets, the one still filling never drawn.
StripSeries stripSeries(const std::vector<double>& values, std::int64_t totalSamples, std::int64_t slots,
                        std::int64_t bucket, double sinceLastSample, double secondsPerSample);
// The phase alone, for advancing it every frame.
double stripPhase(std::int64_t totalSamples, std::int64_t bucket, double sinceLastSample,
                  double secondsPerSample);
// The x of the first point of a strip drawn across width; points follow one step apart.
double stripOriginX(double width, std::int64_t slots, std::int64_t points, double phase);

// A padded axis for the range between a and b (in either order), on round steps, spanning an even
// number of steps.
ChartDomain chartDomain(double a, double b);
// The axis for the finite values of a series; 0...1 when there are none.
ChartDomain chartDomain(const std::vector<double>& series);

// The maximal runs of consecutive finite values, in order.
std::vector<IndexRange> finiteRuns(const std::vector<double>& series);

} // namespace norlo
