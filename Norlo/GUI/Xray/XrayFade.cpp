/*
 * Describes where airflow lanes are rubbed out and how strongly, as a band along a chassis edge or
 * a spot. The same strength can be read at one point as a number or painted over the whole shape
 * as a gradient. The two must keep the same profile, so a change to the plateau or the ramp
 * belongs in both.
 */
#include "Norlo/GUI/Xray/XrayFade.h"

#include <algorithm>
#include <cmath>

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace norlo {

XrayFade XrayFade::edge(ChassisEdge edge, const ChassisLayout& layout, double depth, double inset,
                        std::optional<ChassisLayout::Span> along) {
    if (edge == ChassisEdge::intoPage) {
        return {};
    }
    const bool across = edge == ChassisEdge::top || edge == ChassisEdge::bottom;
    const double length = across ? layout.width : layout.height;
    double lo = 0;
    double hi = length;
    // With a length of 300, a span of 100 to 200 becomes 54 to 246, while one starting at 400
    // gives lo 354 and hi 300, which the next step turns into zero width.
    if (along) {
        lo = std::max(along->lower - spanWidening, 0.0);
        hi = std::min(along->upper + spanWidening, length);
    }
    hi = std::max(hi, lo); // an inverted span erases nothing rather than a negative rectangle
    const double w = layout.width;
    const double h = layout.height;
    switch (edge) {
    case ChassisEdge::top:
        return {QRectF(lo, 0, hi - lo, depth), {0, inset}, {0, depth}};
    case ChassisEdge::bottom:
        // The ramp runs inward from the edge. With h 400, depth 60 and inset 10 it goes from y 390
        // to 340, so 390 to 400 is wholly erased.
        return {QRectF(lo, h - depth, hi - lo, depth), {0, h - inset}, {0, h - depth}};
    case ChassisEdge::leading:
        return {QRectF(0, lo, depth, hi - lo), {inset, 0}, {depth, 0}};
    case ChassisEdge::trailing:
        return {QRectF(w - depth, lo, depth, hi - lo), {w - inset, 0}, {w - depth, 0}};
    case ChassisEdge::intoPage:
        break;
    }
    return {};
}

double XrayFade::erasure(QPointF at) const {
    if (isEmpty()) {
        return 0;
    }
    if (spot) {
        QPainterPath ellipse;
        ellipse.addEllipse(rect);
        if (!ellipse.contains(at) || spotRadius <= 0) {
            return 0;
        }
        const double d = std::hypot(at.x() - spot->x(), at.y() - spot->y());
        // The ellipse only clips; strength depends on the circular distance. For a radius of 100
        // the plateau ends at 28, and a point 64 away gives 1 - 36/72 = 0.5.
        const double inner = spotCore * spotRadius;
        if (d <= inner) {
            return 1;
        }
        return std::clamp(1 - (d - inner) / (spotRadius - inner), 0.0, 1.0);
    }
    if (!rect.contains(at)) {
        return 0;
    }
    const QPointF axis = to - from;
    const double lengthSquared = axis.x() * axis.x() + axis.y() * axis.y();
    if (lengthSquared <= 0) {
        return 0;
    }
    const QPointF rel = at - from;
    // Projects the point onto the axis, so only the distance along the ramp counts. Clamping keeps
    // the stretch before `from` at full strength.
    const double t = (rel.x() * axis.x() + rel.y() * axis.y()) / lengthSquared;
    return 1 - std::clamp(t, 0.0, 1.0);
}

void XrayFade::fill(QPainter& painter) const {
    if (isEmpty()) {
        return;
    }
    const QColor opaque(0, 0, 0, 255);
    const QColor clear(0, 0, 0, 0);
    painter.setPen(Qt::NoPen);
    if (spot) {
        if (spotRadius <= 0) {
            return;
        }
        QRadialGradient gradient(*spot, spotRadius);
        gradient.setColorAt(0, opaque);
        gradient.setColorAt(spotCore, opaque);
        gradient.setColorAt(1, clear);
        painter.setBrush(gradient);
        painter.drawEllipse(rect);
        return;
    }
    if (from == to) {
        return;
    }
    // Qt pads a gradient with its end colours, so the part of the band before `from` stays opaque,
    // matching the clamp in erasure().
    QLinearGradient gradient(from, to);
    gradient.setColorAt(0, opaque);
    gradient.setColorAt(1, clear);
    painter.setBrush(gradient);
    painter.drawRect(rect);
}

} // namespace norlo
