#include "Norlo/GUI/Kit/Shapes.h"

#include <algorithm>
#include <cmath>

#include <QTransform>

namespace norlo {

namespace {

// How far a continuous corner reaches along each edge, in radii.
constexpr qreal reach = 1.52866;

// One corner, drawn for the top-right corner at the origin (edges along -x and +y) and mapped by `t`.
void addCorner(QPainterPath& path, const QTransform& t, qreal r) {
    auto p = [&](qreal x, qreal y) { return t.map(QPointF(x * r, y * r)); };
    path.cubicTo(p(-1.08849, 0), p(-0.86832, 0), p(-0.63179, 0.07491));
    path.cubicTo(p(-0.37282, 0.16906), p(-0.16906, 0.37282), p(-0.07491, 0.63179));
    path.cubicTo(p(0, 0.86832), p(0, 1.08849), p(0, reach));
}

} // namespace

QPainterPath continuousRoundedRect(const QRectF& rect, qreal radius) {
    QPainterPath path;
    QRectF r = rect.normalized();
    if (r.isEmpty()) {
        return path;
    }
    qreal shorter = std::min(r.width(), r.height());
    qreal radiusLimit = shorter / 2;
    if (!(radius > 0)) {
        path.addRect(r);
        return path;
    }
    if (radius * reach > radiusLimit) {
        qreal circular = std::min(radius, radiusLimit);
        path.addRoundedRect(r, circular, circular);
        return path;
    }
    // Clockwise from the top edge: top-right, bottom-right, bottom-left, top-left corners, each the
    // top-right template turned by a multiple of 90 degrees about its corner point.
    path.moveTo(r.left() + radius * reach, r.top());
    path.lineTo(r.right() - radius * reach, r.top());
    addCorner(path, QTransform::fromTranslate(r.right(), r.top()), radius);
    path.lineTo(r.right(), r.bottom() - radius * reach);
    addCorner(path, QTransform(0, 1, -1, 0, r.right(), r.bottom()), radius);
    path.lineTo(r.left() + radius * reach, r.bottom());
    addCorner(path, QTransform(-1, 0, 0, -1, r.left(), r.bottom()), radius);
    path.lineTo(r.left(), r.top() + radius * reach);
    addCorner(path, QTransform(0, -1, 1, 0, r.left(), r.top()), radius);
    path.closeSubpath();
    return path;
}

QPainterPath capsule(const QRectF& rect) {
    QPainterPath path;
    QRectF r = rect.normalized();
    if (r.isEmpty()) {
        return path;
    }
    qreal radius = std::min(r.width(), r.height()) / 2;
    path.addRoundedRect(r, radius, radius);
    return path;
}

QRectF mixedRect(const QRectF& a, const QRectF& b, double t) {
    auto mix = [t](double x, double y) { return x + (y - x) * t; };
    return {mix(a.x(), b.x()), mix(a.y(), b.y()), mix(a.width(), b.width()), mix(a.height(), b.height())};
}

} // namespace norlo
