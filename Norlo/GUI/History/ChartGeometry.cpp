/*
 * Computes where a scrolling history trace sits, which point the pointer is over and what the
 * card's texts say. fromEnd inverts the placement made by trace, so both need the same width, slot
 * count, point count and phase. Its result counts back from the newest point, and hoveredIndex
 * turns it into an index for headerValue. TraceState separately remembers the last committed
 * points and decides whether new ones commit or cross-fade.
 */
#include "Norlo/GUI/History/ChartGeometry.h"

#include <algorithm>
#include <cmath>

#include "NorloCore/ChartAggregate.h"
#include "NorloCore/Localization.h"
#include "NorloCore/SaturatingInt.h"
#include "NorloCore/StripSeries.h"

namespace norlo {

ChartGeometry::Trace ChartGeometry::trace(double plotWidth, std::int64_t slotCount, std::size_t points,
                                          double phase) {
    Trace t;
    t.step = plotWidth / double(std::max<std::int64_t>(slotCount, 1));
    t.width = t.step * double(std::max<std::int64_t>(std::int64_t(points) - 1, 1));
    // The newest point starts one step past the right edge and reaches it at phase 1. With width
    // 600, 60 slots and 11 points, step is 10 and the trace 100 wide, so x0 runs from 510 to 500.
    t.x0 = (1 - phase) * t.step + plotWidth - t.width;
    return t;
}

std::optional<std::int64_t> ChartGeometry::fromEnd(double x, double plotWidth, std::int64_t slotCount,
                                                   std::size_t points, double phase) {
    // Written as a negation so that a NaN width is refused too.
    if (!(plotWidth > 0) || points <= 1) {
        return std::nullopt;
    }
    const Trace t = trace(plotWidth, slotCount, points, phase);
    const std::int64_t last = std::int64_t(points) - 1;
    const std::int64_t idx = saturatingInt((x - t.x0) / t.step, Rounding::toNearest, 0);
    // A pointer beyond either end takes the nearest end point. With x0 500, step 10 and 11 points,
    // x = 563 rounds to index 6, which is 4 from the newest.
    return std::clamp<std::int64_t>(last - idx, 0, last);
}

double ChartGeometry::phase(const ChartWindow& window, double now, bool reduceMotion) {
    if (reduceMotion || !window.lastSampleAt) {
        return 0;
    }
    return stripPhase(window.totalSamples, window.bucket, now - *window.lastSampleAt, 1);
}

std::string ChartGeometry::duration(double seconds) {
    if (seconds >= 3600) {
        return L("%@ h", {integerText(seconds / 3600, Rounding::toNearest)});
    }
    if (seconds >= 60) {
        return L("%@ min", {integerText(seconds / 60, Rounding::toNearest)});
    }
    // Seconds are cut, not rounded, so 59.9 reads as 59 and never as 60.
    return L("%@ s", {integerText(seconds, Rounding::towardZero)});
}

std::string ChartGeometry::elapsedLabel(double seconds) {
    // Plain in every language ("30s", "5m"): a chart's short elapsed mark, not a sentence.
    if (seconds < 90) {
        return integerText(seconds, Rounding::toNearest) + "s";
    }
    // There is no hour step: 100 seconds gives "2m" and a whole day "1440m".
    return integerText(seconds / 60, Rounding::toNearest) + "m";
}

std::array<std::string, 3> ChartGeometry::axisLabels(double rangeSeconds) {
    return {L("%@ ago", {elapsedLabel(rangeSeconds)}), L("%@ ago", {elapsedLabel(rangeSeconds * 0.5)}),
            L("now")};
}

std::string ChartGeometry::hoverAge(std::int64_t fromEnd, double secondsPerPoint) {
    // The pointer's readout stays plain in every language, as the elapsed marks do.
    const double age = double(fromEnd) * secondsPerPoint;
    if (age < 1) {
        return "now";
    }
    return elapsedLabel(age) + " ago";
}

std::string ChartGeometry::collecting(std::int64_t samples, double rangeSeconds) {
    // The sample count is used as seconds, so one sample stands for one second.
    return L("Collecting \u2014 %@ of %@ so far", {duration(double(samples)), duration(rangeSeconds)});
}

ChartGeometry::Message ChartGeometry::message(const std::vector<double>& points) {
    // Tested before the count, so a single NaN point reports noSensors; the empty check is needed
    // because none_of is true for an empty list.
    if (!points.empty() &&
        std::none_of(points.begin(), points.end(), [](double v) { return std::isfinite(v); })) {
        return Message::noSensors;
    }
    if (points.size() <= 1) {
        return Message::collecting;
    }
    return Message::none;
}

bool ChartGeometry::showsAxisValues(const std::vector<double>& points) {
    return points.size() >= 2 &&
           std::any_of(points.begin(), points.end(), [](double v) { return std::isfinite(v); });
}

std::optional<std::size_t> ChartGeometry::hoveredIndex(std::size_t points,
                                                       std::optional<std::int64_t> fromEnd) {
    if (!fromEnd) {
        return std::nullopt;
    }
    const std::int64_t i = std::int64_t(points) - 1 - *fromEnd;
    // A hover can outlive its point when the series shrinks: 12 from the end of 10 points gives
    // -3, and headerValue falls back to the live value.
    if (i < 0 || i >= std::int64_t(points)) {
        return std::nullopt;
    }
    return std::size_t(i);
}

double ChartGeometry::headerValue(double live, const std::vector<double>& points,
                                  std::optional<std::int64_t> fromEnd) {
    if (auto i = hoveredIndex(points.size(), fromEnd)) {
        return points[*i];
    }
    return live;
}

double ChartGeometry::valueY(double value, double lo, double hi, double height) {
    // Leaves 4 units free at the top: at height 112, lo lies at 112 and hi at 4. The minimum span
    // avoids dividing by zero on a flat domain.
    return height - (height - 4) * ((value - lo) / std::max(hi - lo, 1e-6));
}

TraceState::Change TraceState::observe(const Key& key, const std::vector<double>& points, bool hasReading) {
    // Copied before last_ is overwritten, since the cross-fade test below needs the old identity
    // and count.
    const std::optional<Key> previous = last_;
    if (previous && *previous == key) {
        return Change::none;
    }
    last_ = key;
    if (!hasReading) {
        return Change::none;
    }
    // On a first observation the key is compared with itself, so no change of identity or count is
    // seen.
    const Key old = previous.value_or(key);
    morph_ = key.morph;
    points_ = points;
    if (ChartAggregate::repaintCrossfades(old.morph, key.morph, std::int64_t(old.count),
                                          std::int64_t(key.count))) {
        ++generation_;
        return Change::crossfade;
    }
    return Change::commit;
}

const std::vector<double>& TraceState::drawnPoints(const std::string& morph,
                                                   const std::vector<double>& points) const {
    // Covers the time until observe commits the new identity. The result refers to a member or to
    // the argument, so it must not outlive either or be kept across the next observe.
    if (morph_ && *morph_ != morph && points_.size() != points.size()) {
        return points_;
    }
    // NOLINTNEXTLINE(bugprone-return-const-ref-from-parameter): callers pass the card's own stored points
    return points;
}

} // namespace norlo
