#include "Norlo/GUI/Kit/SeriesShape.h"

#include <algorithm>
#include <cmath>

#include "NorloCore/SmoothCurve.h"

namespace norlo {

namespace {

// Sample i of n at x = i·W/(n−1); the ceiling 4 points below the top, the floor on the bottom edge.
struct Mapping {
    QRectF rect;
    double step;
    double floor;
    double span;
    double x(std::size_t i) const { return rect.left() + double(i) * step; }
    double y(double v) const {
        return rect.top() + rect.height() - (v - floor) / span * (rect.height() - SeriesShape::topInset);
    }
};

// Samples first…last of one finite run; controls[k − base] shapes the segment that ends at sample k when
// there is one per segment of the run, else the segments are straight.
void addRun(QPainterPath& p, const Mapping& m, const std::vector<double>& values, std::size_t first,
            std::size_t last, const std::vector<SmoothCurve::Segment>& controls, std::size_t base,
            std::size_t runSegments, bool closed) {
    p.moveTo(m.x(first), m.y(values[first]));
    for (std::size_t k = first + 1; k <= last; ++k) {
        const double x0 = m.x(k - 1);
        const double x1 = m.x(k);
        if (controls.size() == runSegments) {
            const auto& c = controls[k - 1 - base];
            p.cubicTo(x0 + m.step / 3, m.y(c.c1), x0 + 2 * m.step / 3, m.y(c.c2), x1, m.y(values[k]));
        } else {
            p.lineTo(x1, m.y(values[k]));
        }
    }
    if (closed) {
        p.lineTo(m.x(last), m.rect.bottom());
        p.lineTo(m.x(first), m.rect.bottom());
        p.closeSubpath();
    }
}

Mapping mapping(const QRectF& rect, std::size_t n, double floor, double ceil) {
    return {rect, rect.width() / double(n - 1), floor, std::max(ceil - floor, 0.000001)};
}

} // namespace

QPainterPath SeriesShape::path(const QRectF& rect) const {
    QPainterPath p;
    const std::size_t n = values.size();
    if (n < 2) {
        return p;
    }
    const Mapping m = mapping(rect, n, floor, ceil);
    std::size_t i = 0;
    while (i < n) {
        while (i < n && !std::isfinite(values[i])) {
            ++i;
        }
        std::size_t start = i;
        while (i < n && std::isfinite(values[i])) {
            ++i;
        }
        if (i - start < 2) {
            continue;
        }
        std::vector<SmoothCurve::Segment> controls;
        if (smooth) {
            controls = SmoothCurve::controlPoints(std::vector<double>(values.begin() + std::ptrdiff_t(start),
                                                                      values.begin() + std::ptrdiff_t(i)));
        }
        addRun(p, m, values, start, i - 1, controls, start, i - start - 1, closed);
    }
    return p;
}

QPainterPath SeriesShape::span(const QRectF& rect, std::size_t first, std::size_t last) const {
    QPainterPath p;
    const std::size_t n = values.size();
    if (n < 2 || first >= last || last >= n ||
        !std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); })) {
        return p;
    }
    // The whole series is one run: its smoothing, not the span's own.
    const std::vector<SmoothCurve::Segment> controls =
        smooth ? SmoothCurve::controlPoints(values) : std::vector<SmoothCurve::Segment>{};
    addRun(p, mapping(rect, n, floor, ceil), values, first, last, controls, 0, n - 1, closed);
    return p;
}

} // namespace norlo
