#pragma once
// The numbers behind a morphing curve: points padded to six and laid out as temperature, speed, … so
// that curves with different numbers of points animate element by element.

#include <vector>

#include "NorloCore/FanCurve.h"

namespace norlo {

struct CurveVector {
    static constexpr std::size_t paddedPoints = 6;

    std::vector<double> values;

    // Twelve zeros: room for six points.
    static CurveVector zero() { return {std::vector<double>(paddedPoints * 2, 0.0)}; }
    // The points padded to six (see padded()), as temperature, speed pairs.
    static CurveVector of(const std::vector<CurvePoint>& points);
    // Points from consecutive pairs; a trailing odd number is dropped.
    std::vector<CurvePoint> points() const;

    // Element by element over the shorter of the two lists.
    CurveVector operator+(const CurveVector& other) const;
    CurveVector operator-(const CurveVector& other) const;
    CurveVector operator*(double factor) const;
    double magnitudeSquared() const;
    bool operator==(const CurveVector&) const = default;

    // An empty list and one of six or more points stay as they are; a shorter one repeats its last point
    // up to six, so extra points grow out of the last one while morphing.
    static std::vector<CurvePoint> padded(std::vector<CurvePoint> points);
    // The point of a morph at progress p (0 = from, 1 = to), both padded.
    static CurveVector between(const CurveVector& from, const CurveVector& to, double progress) {
        return from + (to - from) * progress;
    }
};

} // namespace norlo
