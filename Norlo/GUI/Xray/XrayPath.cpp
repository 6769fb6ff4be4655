/*
 * Builds a lane or outline by appending one element per call, then replays the list in the same
 * order into a QPainterPath. Order is not checked here: a line or curve before the first move
 * starts at the origin, as QPainterPath has it. The free functions work on bare points, evaluating
 * and sampling Bézier curves and giving directions.
 */
#include "Norlo/GUI/Xray/XrayPath.h"

#include <algorithm>
#include <cmath>

namespace norlo {

void XrayPath::moveTo(QPointF to) {
    elements.push_back({Kind::move, {to, {}, {}}});
}
void XrayPath::lineTo(QPointF to) {
    elements.push_back({Kind::line, {to, {}, {}}});
}
void XrayPath::quadTo(QPointF control, QPointF to) {
    elements.push_back({Kind::quad, {control, to, {}}});
}
void XrayPath::cubicTo(QPointF control1, QPointF control2, QPointF to) {
    elements.push_back({Kind::cubic, {control1, control2, to}});
}
void XrayPath::closeSubpath() {
    elements.push_back({Kind::close, {}});
}

QPainterPath XrayPath::toPainterPath() const {
    QPainterPath path;
    for (const auto& e : elements) {
        switch (e.kind) {
        case Kind::move:
            path.moveTo(e.points[0]);
            break;
        case Kind::line:
            path.lineTo(e.points[0]);
            break;
        case Kind::quad:
            path.quadTo(e.points[0], e.points[1]);
            break;
        case Kind::cubic:
            path.cubicTo(e.points[0], e.points[1], e.points[2]);
            break;
        case Kind::close:
            path.closeSubpath();
            break;
        }
    }
    return path;
}

// No points give an empty path, a single point a lone move with nothing to stroke.
XrayPath XrayPath::polyline(const std::vector<QPointF>& points) {
    XrayPath path;
    path.elements.reserve(static_cast<qsizetype>(points.size()));
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (i == 0) {
            path.moveTo(points[i]);
        } else {
            path.lineTo(points[i]);
        }
    }
    return path;
}

QPointF cubicPoint(QPointF b0, QPointF b1, QPointF b2, QPointF b3, double t) {
    const double u = 1 - t;
    // The four weights sum to 1: at t = 0.5 they are 0.125, 0.375, 0.375 and 0.125.
    return u * u * u * b0 + 3 * t * u * u * b1 + 3 * t * t * u * b2 + t * t * t * b3;
}

QPointF quadPoint(QPointF b0, QPointF b1, QPointF b2, double t) {
    const double u = 1 - t;
    return u * u * b0 + 2 * t * u * b1 + t * t * b2;
}

void appendCubicSamples(std::vector<QPointF>& out, QPointF b0, QPointF b1, QPointF b2, QPointF b3,
                        int count) {
    // Starting at 1 lets curves be chained without doubled points, so the caller puts b0 in first.
    // A count of 4 samples t = 0.25, 0.5 and 0.75, then b3; a count of 0 adds nothing.
    for (int k = 1; k <= count; ++k) {
        out.push_back(k == count ? b3 : cubicPoint(b0, b1, b2, b3, static_cast<double>(k) / count));
    }
}

QPointF unitVector(QPointF from, QPointF to) {
    const QPointF d = to - from;
    // From (0, 0) to (3, 4) the length is 5 and the result (0.6, 0.8). Points closer than the
    // floor give a vector shorter than 1.
    const double length = std::max(std::hypot(d.x(), d.y()), 1e-9);
    return d / length;
}

} // namespace norlo
