/*
 * Blends one list of samples into another by plain vector arithmetic and hands the result to a
 * drawable shape. The operators pad both operands to one length before combining them, and treat
 * an empty list as zero. An animation reads and writes the shape's values and domain through its
 * animatable data, then asks for the path of that frame.
 */
#include "Norlo/GUI/History/SeriesMorph.h"

#include <cmath>

#include "NorloCore/MorphPadding.h"

namespace norlo {

namespace {

template <typename Op>
std::vector<double> elementwise(const std::vector<double>& a, const std::vector<double>& b, Op op) {
    auto [left, right] = morphPadded(a, b);
    std::vector<double> out(left.size());
    for (std::size_t i = 0; i < left.size(); ++i) {
        out[i] = op(left[i], right[i]);
    }
    return out;
}

} // namespace

SeriesVector operator+(const SeriesVector& a, const SeriesVector& b) {
    if (a.values.empty()) {
        return b;
    }
    if (b.values.empty()) {
        return a;
    }
    return {elementwise(a.values, b.values, [](double x, double y) { return x + y; })};
}

SeriesVector operator-(const SeriesVector& a, const SeriesVector& b) {
    if (b.values.empty()) {
        return a;
    }
    // Nothing minus b is b negated, so growing out of an empty series starts at zero.
    if (a.values.empty()) {
        return b.scaled(-1);
    }
    return {elementwise(a.values, b.values, [](double x, double y) { return x - y; })};
}

SeriesVector& SeriesVector::operator+=(const SeriesVector& other) {
    *this = *this + other;
    return *this;
}

SeriesVector& SeriesVector::operator-=(const SeriesVector& other) {
    *this = *this - other;
    return *this;
}

void SeriesVector::scale(double factor) {
    for (double& v : values) {
        v *= factor;
    }
}

SeriesVector SeriesVector::scaled(double factor) const {
    SeriesVector out = *this;
    out.scale(factor);
    return out;
}

double SeriesVector::magnitudeSquared() const {
    double sum = 0;
    for (double v : values) {
        if (std::isfinite(v)) {
            sum += v * v;
        }
    }
    return sum;
}

bool SeriesVector::operator==(const SeriesVector& other) const {
    // Element by element with ==, so a NaN never equals itself: an animation towards a gap never
    // counts as arrived early.
    if (values.size() != other.values.size()) {
        return false;
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
        // Lengths must agree as well: {1} and {1, 1} differ here, although padding would make them
        // alike.
        if (!(values[i] == other.values[i])) {
            return false;
        }
    }
    return true;
}

// From {10} to {20, 40} at t = 0.5, the difference is {10, 30}, half of it {5, 15}, and the sum
// {15, 25}. Going to a shorter series keeps the longer length, so {1, 2, 3} towards {5} ends as
// {5, 5, 5}.
SeriesVector interpolated(const SeriesVector& from, const SeriesVector& to, double t) {
    return from + (to - from).scaled(t);
}

void MorphingSeriesShape::setAnimatableData(const AnimatableData& data) {
    // closed is not animated and keeps its value.
    values = data.values.values;
    floor = data.floor;
    ceil = data.ceil;
}

QPainterPath MorphingSeriesShape::path(QSizeF size) const {
    return SeriesShape{values, floor, ceil, closed, true}.path(QRectF(QPointF(0, 0), size));
}

} // namespace norlo
