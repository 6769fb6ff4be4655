#pragma once
// Control points of a monotone cubic through equally spaced samples (Fritsch–Carlson), so that a chart
// line passes through every sample and never overshoots between two of them.

#include <vector>

namespace norlo {

struct SmoothCurve {
    // Heights of the two inner control points of one cubic Bézier segment. A chart with samples at x(i)
    // and step w draws segment i from (x(i), y(i)) to (x(i+1), y(i+1)) through (x(i) + w/3, c1) and
    // (x(i) + 2w/3, c2).
    struct Segment {
        double c1 = 0;
        double c2 = 0;
        bool operator==(const Segment&) const = default;
    };

    // One segment per pair of neighbouring values; empty for fewer than two values, and empty when a value
    // is not finite or the curve would not be (a chart draws nothing rather than a broken path).
    static std::vector<Segment> controlPoints(const std::vector<double>& y);
};

} // namespace norlo
