#include "Norlo/GUI/Kit/SeriesShape.h"

#include <algorithm>
#include <cmath>

#include "NorloCore/SmoothCurve.h"

namespace norlo {

QPainterPath SeriesShape::path(const QRectF& rect) const {
    QPainterPath p;
    const std::size_t n = values.size();
    if (n < 2) {
        return p;
    }
    const double w = rect.width();
    const double h = rect.height();
    const double step = w / double(n - 1);
    const double span = std::max(ceil - floor, 0.000001);
    auto x = [&](std::size_t i) { return rect.left() + double(i) * step; };
    auto y = [&](double v) { return rect.top() + h - (v - floor) / span * (h - topInset); };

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
        std::vector<double> run(values.begin() + std::ptrdiff_t(start), values.begin() + std::ptrdiff_t(i));
        p.moveTo(x(start), y(run[0]));
        std::vector<SmoothCurve::Segment> controls;
        if (smooth) {
            controls = SmoothCurve::controlPoints(run);
        }
        for (std::size_t k = 1; k < run.size(); ++k) {
            double x0 = x(start + k - 1);
            double x1 = x(start + k);
            if (controls.size() == run.size() - 1) {
                const auto& c = controls[k - 1];
                p.cubicTo(x0 + step / 3, y(c.c1), x0 + 2 * step / 3, y(c.c2), x1, y(run[k]));
            } else {
                p.lineTo(x1, y(run[k]));
            }
        }
        if (closed) {
            p.lineTo(x(i - 1), rect.bottom());
            p.lineTo(x(start), rect.bottom());
            p.closeSubpath();
        }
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
    // The same arithmetic as path(), so that each segment lands on the same pixels.
    const double w = rect.width();
    const double h = rect.height();
    const double step = w / double(n - 1);
    const double span = std::max(ceil - floor, 0.000001);
    auto x = [&](std::size_t i) { return rect.left() + double(i) * step; };
    auto y = [&](double v) { return rect.top() + h - (v - floor) / span * (h - topInset); };
    const std::vector<SmoothCurve::Segment> controls =
        smooth ? SmoothCurve::controlPoints(values) : std::vector<SmoothCurve::Segment>{};
    p.moveTo(x(first), y(values[first]));
    for (std::size_t k = first + 1; k <= last; ++k) {
        const double x0 = x(k - 1);
        const double x1 = x(k);
        if (controls.size() == n - 1) {
            const auto& c = controls[k - 1];
            p.cubicTo(x0 + step / 3, y(c.c1), x0 + 2 * step / 3, y(c.c2), x1, y(values[k]));
        } else {
            p.lineTo(x1, y(values[k]));
        }
    }
    if (closed) {
        p.lineTo(x(last), rect.bottom());
        p.lineTo(x(first), rect.bottom());
        p.closeSubpath();
    }
    return p;
}

} // namespace norlo
