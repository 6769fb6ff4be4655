#pragma once
// How a stored picture of a chart's trace follows a series that moved on by whole samples: the picture is
// moved left by whole device pixels and only its two ends are drawn again, the newest samples on the right
// and, on the left, the first segments, whose smoothing changes when the oldest samples leave. The curve's
// place keeps the part of the move that is not a whole pixel as an offset of under half a pixel, which the
// next drawing anew takes back to zero.

#include <cstddef>
#include <optional>
#include <vector>

namespace norlo {

struct TraceScroll {
    std::size_t samples = 0; // how many samples the series moved on
    int pixels = 0;          // how far the picture moves left, in device pixels
    double offset = 0;       // the curve's offset in the picture after the move, in points
    // Drawn again: the columns [0, leftColumns) from the samples [0, leftLast], and the columns
    // [rightColumn, width) from the samples [rightFirst, n − 1].
    int leftColumns = 0;
    std::size_t leftLast = 0;
    int rightColumn = 0;
    std::size_t rightFirst = 0;

    // The most samples a series may move on between two drawings for the picture to be moved.
    static constexpr std::size_t maxSamples = 8;

    // A plan, or none when the picture must be drawn anew: the series did not move on by whole samples
    // (the oldest samples' places hold the next ones' values), a sample is not finite, the smoothing of
    // the samples kept in the middle changed, or the ends to draw again meet. `step` is the distance of
    // two samples and `offset` and `margin` (where the curve starts in the picture) are in points;
    // `scale` is device pixels per point and `lineWidth` the trace's stroke.
    static std::optional<TraceScroll> plan(const std::vector<double>& before,
                                           const std::vector<double>& after, double step, double offset,
                                           double margin, double scale, double lineWidth, int width);
};

} // namespace norlo
