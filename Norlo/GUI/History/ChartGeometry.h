#pragma once
// The pure rules of one history card: where the scrolling trace sits, which point the pointer is over,
// the texts of durations and elapsed times, the message the plot shows, and when a custom chart's trace
// morphs or cross-fades.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Norlo/GUI/History/HistoryRange.h"

namespace norlo {

struct ChartGeometry {
    static constexpr double gutter = 46; // width of the value-label column
    static constexpr double plotHeight = 112;
    static constexpr double plotSpacing = 6;    // between the value labels and the plot area
    static constexpr int fineIntervalMs = 33;   // about 30 evaluations a second: one second per point
    static constexpr int coarseIntervalMs = 83; // about 12 a second for coarser ranges

    // Horizontal placement of a strip of n points in a plot of width W at a scroll phase.
    struct Trace {
        double step = 0;  // W / max(slotCount, 1)
        double width = 0; // step × max(n − 1, 1)
        double x0 = 0;    // (1 − phase) × step + W − width: where the oldest point sits
        double x(std::size_t index) const { return x0 + step * double(index); }
    };
    static Trace trace(double plotWidth, std::int64_t slotCount, std::size_t points, double phase);

    // The hovered point counted from the newest (0 = newest) for a pointer x in the plot; none when the
    // plot has no width or fewer than two points.
    static std::optional<std::int64_t> fromEnd(double x, double plotWidth, std::int64_t slotCount,
                                               std::size_t points, double phase);

    // The scroll phase: 0 without a sample or under reduce motion, else how far the newest bucket has
    // advanced since the last sample, 0...1.
    static double phase(const ChartWindow& window, double now, bool reduceMotion);

    // Refresh interval of the card's timeline.
    static int refreshIntervalMs(double secondsPerPoint) {
        return secondsPerPoint <= 1 ? fineIntervalMs : coarseIntervalMs;
    }

    // "59 s", "2 min", "2 h" (localised).
    static std::string duration(double seconds);
    // "90s", "2m", "1440m" in English; "90 s", "2 min" in German (localised).
    static std::string elapsedLabel(double seconds);
    // The three labels under the plot: the range's span ago, half of it ago, now.
    static std::array<std::string, 3> axisLabels(double rangeSeconds);
    // The readout next to a hovered value: "now", else "5s ago" (localised).
    static std::string hoverAge(std::int64_t fromEnd, double secondsPerPoint);
    // "Collecting — 12 s of 1 min so far".
    static std::string collecting(std::int64_t samples, double rangeSeconds);

    enum class Message { none, collecting, noSensors };
    // No sensor text when every point is non-finite, collecting for fewer than two points.
    static Message message(const std::vector<double>& points);
    // Whether the axis values are written: at least two points, one of them finite.
    static bool showsAxisValues(const std::vector<double>& points);

    // The value the header shows: the hovered point when it still exists, else the live value.
    static double headerValue(double live, const std::vector<double>& points,
                              std::optional<std::int64_t> fromEnd);
    // The hovered index as a point index, when it falls inside the points.
    static std::optional<std::size_t> hoveredIndex(std::size_t points, std::optional<std::int64_t> fromEnd);
    // y of a value in a plot of height H over a domain (as the series shapes place it).
    static double valueY(double value, double lo, double hi, double height);
};

// What a custom chart's trace was last committed with, and what the card draws.
class TraceState {
public:
    struct Key {
        std::string morph;
        std::size_t count = 0;
        std::int64_t samples = 0;
        bool operator==(const Key&) const = default;
    };

    // The effect of a new key.
    enum class Change { none, commit, crossfade };

    // Observes the trace key with the current points. The first observation is always a plain commit.
    // Built-in charts (no reading) never change anything.
    Change observe(const Key& key, const std::vector<double>& points, bool hasReading);

    // The points to draw: the committed ones while both the identity and the number of points differ
    // from the chart's current description, else the description's own.
    const std::vector<double>& drawnPoints(const std::string& morph, const std::vector<double>& points) const;

    int generation() const { return generation_; }
    const std::optional<std::string>& committedMorph() const { return morph_; }

private:
    std::optional<Key> last_;
    std::optional<std::string> morph_;
    std::vector<double> points_;
    int generation_ = 0;
};

} // namespace norlo
