#pragma once
// The rounded shapes every view draws: rectangles with continuous (curvature-smooth) corners and capsules.

#include <QPainterPath>
#include <QRectF>

namespace norlo {

// A rounded rectangle whose corners ease into the straight edges instead of meeting them at a circular
// arc's abrupt change of curvature. A corner reaches 1.53 × radius along each edge; when the rectangle is
// too small for that, the corners fall back to circular arcs of at most half the shorter side.
QPainterPath continuousRoundedRect(const QRectF& rect, qreal radius);

// A rectangle whose shorter sides are full half-circles.
QPainterPath capsule(const QRectF& rect);

// The rectangle a fraction t of the way from a to b (each edge and size mixed linearly).
QRectF mixedRect(const QRectF& a, const QRectF& b, double t);

} // namespace norlo
