/*
 * Turns a series of samples into a painter path and supplies the arithmetic for animating between
 * two series. The path places samples at even steps across the width, scales them between floor
 * and ceil, and draws each unbroken run of finite values separately, as curves or straight lines.
 * The morphing shape takes in interpolated values and a domain, then draws through the same path
 * code with smoothing on.
 */
#include "Norlo/GUI/History/SeriesShape.h"

#include <cmath>

#include "NorloCore/MorphPadding.h"
#include "NorloCore/SmoothCurve.h"
#include "NorloCore/StripSeries.h"

namespace norlo {

namespace {

template <typename Op>
std::vector<double> elementwise(const std::vector<double>& a, const std::vector<double>& b, Op op) {
    // Padding gives both copies the same length, which is why one index can serve both below.
    auto [left, right] = morphPadded(a, b);
    std::vector<double> out(left.size());
    for (std::size_t i = 0; i < left.size(); ++i) {
        out[i] = op(left[i], right[i]);
    }
    return out;
}

} // namespace

SeriesVector operator+(const SeriesVector& a, const SeriesVector& b) {
    // An empty operand acts as zero, so the other comes back unchanged; this also leaves no
    // padding to do from a list without a last value.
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
        // A single NaN would otherwise turn the whole sum into NaN.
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
        if (!(values[i] == other.values[i])) {
            return false;
        }
    }
    return true;
}

SeriesVector interpolated(const SeriesVector& from, const SeriesVector& to, double t) {
    return from + (to - from).scaled(t);
}

QPainterPath SeriesShape::path(QSizeF size) const {
    QPainterPath out;
    const std::size_t n = values.size();
    // One sample has no line to draw, and the step below divides by n - 1.
    if (n <= 1) {
        return out;
    }
    const double width = size.width();
    const double height = size.height();
    // Keeps the division in y away from zero when floor and ceil coincide, and from a negative
    // span when they are swapped.
    const double span = ceil - floor > minimumSpan ? ceil - floor : minimumSpan;
    const double step = width / double(n - 1);
    auto x = [&](double index) { return step * index; };
    // Qt's y grows downwards. With height 104 and a domain of 0 to 100, the value 0 lands at 104,
    // 50 at 54 and 100 at 4, the top inset.
    auto y = [&](double value) { return height - (value - floor) / span * (height - topInset); };

    for (const IndexRange& run : finiteRuns(values)) {
        const std::size_t a = run.begin;
        // run.end is one past the run, so b is its last sample; a run of a single sample is
        // skipped.
        const std::size_t b = run.end - 1;
        if (b <= a) {
            continue;
        }
        // Positions use the index in the whole series, so a gap keeps its width: {1, 2, NaN, 4, 5}
        // gives one subpath over indexes 0 to 1 and another over 3 to 4.
        out.moveTo(x(double(a)), y(values[a]));
        std::vector<SmoothCurve::Segment> segments;
        if (smooth) {
            segments = SmoothCurve::controlPoints(std::vector<double>(
                values.begin() + std::ptrdiff_t(a), values.begin() + std::ptrdiff_t(b + 1)));
        }
        // A run of b - a + 1 samples needs b - a curve segments; any other count falls back to
        // straight lines.
        if (segments.size() == b - a) {
            for (std::size_t k = 0; k < segments.size(); ++k) {
                const double left = x(double(a + k));
                // Control points at thirds of the step make x advance evenly along the curve, so
                // it cannot double back.
                out.cubicTo(left + step / 3, y(segments[k].c1), left + 2 * step / 3, y(segments[k].c2),
                            x(double(a + k + 1)), y(values[a + k + 1]));
            }
        } else {
            // Straight lines, also when the smoothing cannot give a finite curve for these values.
            for (std::size_t i = a + 1; i <= b; ++i) {
                out.lineTo(x(double(i)), y(values[i]));
            }
        }
        if (closed) {
            // Each run closes on its own, down from its last sample and back along the bottom
            // edge, so the area stays open across gaps.
            out.lineTo(x(double(b)), height);
            out.lineTo(x(double(a)), height);
            out.closeSubpath();
        }
    }
    return out;
}

void MorphingSeriesShape::setAnimatableData(const AnimatableData& data) {
    values = data.values.values;
    floor = data.floor;
    ceil = data.ceil;
}

QPainterPath MorphingSeriesShape::path(QSizeF size) const {
    return SeriesShape{values, floor, ceil, closed, true}.path(size);
}

} // namespace norlo
