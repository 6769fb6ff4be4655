/*
 * Computes where a scrolling chart's points lie and what its axis spans. Samples are averaged in
 * buckets aligned to the absolute sample count, so a complete bucket keeps the same members as
 * newer samples arrive. The phase from stripPhase moves the strip by up to one step in
 * stripOriginX, and finiteRuns separates the drawable stretches from the NaN points that
 * stripSeries leaves for empty buckets. The functions share no state.
 */
#include "NorloCore/StripSeries.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace norlo {

namespace {

constexpr double noSample = std::numeric_limits<double>::quiet_NaN();

// Floor and ceiling division for a positive divisor.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    // Integer division truncates toward zero, so a negative inexact quotient needs one less: -7 /
    // 2 is -3 and becomes -4.
    return a / b - ((a % b != 0) && (a < 0) ? 1 : 0);
}
std::int64_t ceilDiv(std::int64_t a, std::int64_t b) {
    return a / b + ((a % b != 0) && (a > 0) ? 1 : 0);
}

// The round step at least x: 1, 1.5, 2, 2.5, 3, 4, 5, 6, 8 or 10 times a power of ten.
double niceStep(double x) {
    if (!(x > 0) || !std::isfinite(x)) {
        return 1;
    }
    static constexpr std::array<double, 10> mantissas = {1, 1.5, 2, 2.5, 3, 4, 5, 6, 8, 10};
    // For x = 0.31, p is 0.1 and m is 3.1, so the first mantissa that reaches it is 4 and the step
    // is 0.4.
    const double p = std::pow(10.0, std::floor(std::log10(x)));
    const double m = x / p;
    for (double candidate : mantissas) {
        if (candidate >= m) {
            return p * candidate;
        }
    }
    return p * 10;
}

} // namespace

double stripPhase(std::int64_t totalSamples, std::int64_t bucket, double sinceLastSample,
                  double secondsPerSample) {
    if (bucket < 1 || !(secondsPerSample > 0)) {
        return 0;
    }
    double f = sinceLastSample / secondsPerSample;
    if (std::isnan(f) || f < 0) {
        f = 0;
    }
    // A late sample holds the strip at the next sample's position instead of letting it run on.
    f = std::min(f, 1.0);
    // The mathematical remainder: samples already taken into the bucket that is still filling.
    std::int64_t into = totalSamples % bucket;
    if (into < 0) {
        into += bucket;
    }
    // With 10 samples, buckets of 4 and half a sample period elapsed, this is (0.5 + 2) / 4 =
    // 0.625.
    return std::min((f + double(into)) / double(bucket), 1.0);
}

StripSeries stripSeries(const std::vector<double>& values, std::int64_t totalSamples, std::int64_t slots,
                        std::int64_t bucket, double sinceLastSample, double secondsPerSample) {
    StripSeries out;
    out.phase = stripPhase(totalSamples, bucket, sinceLastSample, secondsPerSample);
    out.secondsPerPoint = double(std::max<std::int64_t>(bucket, 1)) * secondsPerSample;
    const auto n = std::int64_t(values.size());
    if (bucket < 1 || slots < 1 || n == 0 || totalSamples < n) {
        return out;
    }
    const std::int64_t offset = totalSamples - n; // absolute index of values[0]
    // Exclusive, which leaves out the bucket still filling. With 23 samples taken, the last 10
    // held and buckets of 5, offset is 13, first is 3 and end is 4: only bucket 3 is complete, at
    // indices 2 to 6.
    const std::int64_t end = floorDiv(totalSamples, bucket);
    // Only the newest slots + 2 complete buckets are drawn (written so that no subtraction overflows).
    std::int64_t first = ceilDiv(offset, bucket);
    if (slots < end) {
        first = std::max(first, end - slots - 2);
    }
    for (std::int64_t k = first; k < end; ++k) {
        const std::int64_t from = k * bucket - offset;
        double sum = 0;
        std::int64_t count = 0;
        for (std::int64_t i = from; i < from + bucket; ++i) {
            // The index stays in range because first rounds up past offset and end rounds down
            // from totalSamples.
            const double v = values[std::size_t(i)];
            if (std::isfinite(v)) {
                sum += v;
                ++count;
            }
        }
        out.points.push_back(count > 0 ? sum / double(count) : noSample);
    }
    return out;
}

double stripOriginX(double width, std::int64_t slots, std::int64_t points, double phase) {
    const double step = width / double(std::max<std::int64_t>(slots, 1));
    // The newest point sits one step beyond the right edge at phase 0 and reaches the edge at
    // phase 1. When a bucket completes, the phase falls back as a point is added, so the line
    // moves on without a jump.
    return width + (1 - phase) * step - step * double(std::max<std::int64_t>(points - 1, 1));
}

ChartDomain chartDomain(double a, double b) {
    if (!std::isfinite(a) || !std::isfinite(b)) {
        return {0, 1};
    }
    const double lo0 = std::min(a, b);
    const double hi0 = std::max(a, b);
    const double mid = (lo0 + hi0) * 0.5;
    // The lower bounds keep a flat series from producing an axis of zero height.
    const double span = std::max({hi0 - lo0, 0.02 * std::abs(mid), 0.001});
    const double pad = 0.12 * span;
    const double step = niceStep((span + 2 * pad) * 0.125);
    double lo = step * std::floor((mid - span / 2 - pad) / step);
    double hi = step * std::ceil((mid + span / 2 + pad) / step);
    const double n = std::round((hi - lo) / step);
    // For 40 and 60 the step is 4 and the rounded axis 36 to 64 has 7 steps; the room is equal, so
    // lo drops to 32.
    if (std::fmod(n, 2.0) != 0) {
        // An even number of steps keeps a middle grid line; the extra step goes where there is less room.
        if (lo0 - lo <= hi - hi0) {
            lo -= step;
        } else {
            hi += step;
        }
    }
    return {lo, hi};
}

ChartDomain chartDomain(const std::vector<double>& series) {
    double lo = std::numeric_limits<double>::infinity();
    double hi = -std::numeric_limits<double>::infinity();
    for (double v : series) {
        if (std::isfinite(v)) {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    }
    // The bounds are still crossed only when no finite value was found.
    if (lo > hi) {
        return {0, 1};
    }
    return chartDomain(lo, hi);
}

std::vector<IndexRange> finiteRuns(const std::vector<double>& series) {
    std::vector<IndexRange> runs;
    std::size_t i = 0;
    while (i < series.size()) {
        if (!std::isfinite(series[i])) {
            ++i;
            continue;
        }
        std::size_t j = i;
        while (j < series.size() && std::isfinite(series[j])) {
            ++j;
        }
        runs.push_back({i, j});
        i = j;
    }
    return runs;
}

} // namespace norlo
