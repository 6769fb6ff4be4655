/*
 * Turns a curve into a flat list of numbers, does arithmetic on it and turns it back into points.
 * A morph runs through of(), between() and points(), and the operators here supply the blending.
 */
#include "Norlo/GUI/Control/CurveVector.h"

#include <algorithm>

namespace norlo {

std::vector<CurvePoint> CurveVector::padded(std::vector<CurvePoint> points) {
    if (!points.empty() && points.size() < paddedPoints) {
        // Three points become six, with the last three lying on the third.
        points.resize(paddedPoints, CurvePoint(points.back()));
    }
    return points;
}

CurveVector CurveVector::of(const std::vector<CurvePoint>& points) {
    CurveVector v;
    const auto full = padded(points);
    v.values.reserve(full.size() * 2);
    for (const auto& p : full) {
        v.values.push_back(p.temp);
        v.values.push_back(p.rpm);
    }
    return v;
}

std::vector<CurvePoint> CurveVector::points() const {
    std::vector<CurvePoint> out;
    out.reserve(values.size() / 2);
    for (std::size_t i = 0; i + 1 < values.size(); i += 2) {
        out.emplace_back(values[i], values[i + 1]);
    }
    return out;
}

CurveVector CurveVector::operator+(const CurveVector& other) const {
    // Stopping at the shorter list keeps both reads in bounds. If either side is empty the result
    // is empty, so a morph from or to an empty curve has no points at any progress.
    const std::size_t n = std::min(values.size(), other.values.size());
    CurveVector out;
    out.values.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        out.values[i] = values[i] + other.values[i];
    }
    return out;
}

CurveVector CurveVector::operator-(const CurveVector& other) const {
    const std::size_t n = std::min(values.size(), other.values.size());
    CurveVector out;
    out.values.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        out.values[i] = values[i] - other.values[i];
    }
    return out;
}

CurveVector CurveVector::operator*(double factor) const {
    CurveVector out = *this;
    for (double& v : out.values) {
        v *= factor;
    }
    return out;
}

// Degrees and RPM are summed unscaled, so speed dominates: 10 degrees add 100, while 100 RPM add
// 10000.
double CurveVector::magnitudeSquared() const {
    double sum = 0;
    for (double v : values) {
        sum += v * v;
    }
    return sum;
}

} // namespace norlo
