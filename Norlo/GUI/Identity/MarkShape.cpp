#include "Norlo/GUI/Identity/MarkShape.h"

#include <algorithm>

#include <QPainter>
#include <QPainterPathStroker>

namespace norlo {

QPainterPath MarkGeometry::rightBlade() {
    QPainterPath blade;
    blade.moveTo(centre, centre);
    blade.arcTo(QRectF(702 - bladeRadius, centre - bladeRadius, 2 * bladeRadius, 2 * bladeRadius), 180, -180);
    blade.closeSubpath();
    return blade;
}

QPainterPath MarkGeometry::leftBlade() {
    QPainterPath blade;
    blade.moveTo(centre, centre);
    blade.arcTo(QRectF(322 - bladeRadius, centre - bladeRadius, 2 * bladeRadius, 2 * bladeRadius), 0, -180);
    blade.closeSubpath();
    return blade;
}

QPainterPath MarkGeometry::band(const QPainterPath& blade, double width) {
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    stroker.setMiterLimit(10);
    return stroker.createStroke(blade);
}

QTransform MarkGeometry::rotation() {
    QTransform t;
    t.translate(centre, centre);
    t.rotate(-45);
    t.translate(-centre, -centre);
    return t;
}

QTransform MarkGeometry::canvasTo(const QRectF& rect) {
    return QTransform(rect.width() / canvas, 0, 0, rect.height() / canvas, rect.left(), rect.top());
}

namespace {

// The blades and their bands joined on the design canvas: three unions of curved paths, by far the
// costliest part of drawing the mark.
QPainterPath bladesOutline(double weight) {
    QPainterPath right = MarkGeometry::rightBlade();
    QPainterPath left = MarkGeometry::leftBlade();
    QPainterPath mark = MarkGeometry::band(right, weight);
    for (const QPainterPath& part : {right, MarkGeometry::band(left, weight), left}) {
        mark = mark.united(part);
    }
    mark.setFillRule(Qt::WindingFill);
    return mark;
}

} // namespace

QPainterPath MarkShape::path(const QRectF& rect) const {
    // The tray and the status strip draw the mark at each new reading: the outline at the standard
    // weight is joined once (a constant, safe to read from any thread) and only mapped to the rectangle.
    static const QPainterPath standard = bladesOutline(MarkGeometry::bladeWeight);
    const QPainterPath outline = weight == MarkGeometry::bladeWeight ? standard : bladesOutline(weight);
    return (MarkGeometry::rotation() * MarkGeometry::canvasTo(rect)).map(outline);
}

QPainterPath RingMarkShape::path(const QRectF& rect) const {
    qreal d = std::min(rect.width(), rect.height());
    QPointF c = rect.center();
    qreal r = 0.42 * d;
    QRectF circle(c.x() - r, c.y() - r, 2 * r, 2 * r);
    // Angles grow clockwise on screen here; Qt's grow counter-clockwise, hence the signs.
    QPainterPath ring;
    ring.arcMoveTo(circle, -153);
    ring.arcTo(circle, -153, -(297 - 153));
    ring.moveTo(c);
    // From the centre, a straight spoke to the start of the second arc, then the arc.
    ring.arcTo(circle, -333, -(477 - 333));
    ring.moveTo(c);
    QPainterPath outline = MarkGeometry::band(ring, 0.15 * d);
    QPainterPath hub;
    hub.addEllipse(c, 0.09 * d, 0.09 * d);
    QPainterPath shape = outline.united(hub);
    shape.setFillRule(Qt::WindingFill);
    return shape;
}

QPainterPath DotMarkShape::path(const QRectF& rect) const {
    qreal r = 0.28 * std::min(rect.width(), rect.height());
    QPainterPath dot;
    dot.addEllipse(rect.center(), r, r);
    return dot;
}

QPainterPath markPath(MarkStyle style, const QRectF& rect) {
    switch (style) {
    case MarkStyle::ring:
        return RingMarkShape{}.path(rect);
    case MarkStyle::dot:
        return DotMarkShape{}.path(rect);
    case MarkStyle::blades:
        break;
    }
    return MarkShape{MarkGeometry::bladeWeight}.path(rect);
}

namespace {

void fill(QPainter& painter, const QPainterPath& path, const QColor& color) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPath(path);
    painter.restore();
}

} // namespace

void StyledMark::paint(QPainter& painter, const QRectF& rect, const QColor& ink) const {
    fill(painter, markPath(style, rect), ink);
}

void ColorMark::paint(QPainter& painter, const QRectF& rect) const {
    fill(painter, MarkShape{MarkGeometry::bladeWeight}.path(rect), MarkColors::brandBlue());
    qreal hub = 150.0 / MarkGeometry::canvas * std::min(rect.width(), rect.height());
    QPainterPath disc;
    disc.addEllipse(rect.center(), hub / 2, hub / 2);
    fill(painter, disc, MarkColors::wheat());
}

void StyledColorMark::paint(QPainter& painter, const QRectF& rect) const {
    if (style == MarkStyle::blades) {
        ColorMark{}.paint(painter, rect);
        return;
    }
    fill(painter, markPath(style, rect), MarkColors::brandBlue());
}

} // namespace norlo
