/*
 * Draws the chassis as a translucent rounded box standing on a tapering plinth. Everything is
 * computed from the Shell passed in, and no state is kept between calls. draw paints the plinth
 * and then the box; louvres is left to the caller, who must run it after draw or the plinth's fill
 * goes over the slots.
 */
#include "Norlo/GUI/Xray/XrayCase.h"

#include <QPainter>
#include <QPen>

#include "Norlo/GUI/Kit/Blur.h"
#include "Norlo/GUI/Kit/Shapes.h"

namespace norlo {

// Runs clockwise from the top left. The two foot corners are rounded by 7-unit curves, so the
// straight sides lead downwards only while plinthDepth is above 7.
QPainterPath XrayCase::Shell::plinthPath() const {
    const double minX = rect.left();
    const double maxX = rect.right();
    const double maxY = rect.bottom();
    const double in = plinthInset;
    const double tp = plinthTaper;
    const double d = plinthDepth;
    QPainterPath path;
    path.moveTo(minX + in, maxY);
    path.lineTo(maxX - in, maxY);
    path.lineTo(maxX - in - tp, maxY + d - 7);
    path.quadTo(QPointF(maxX - in - tp, maxY + d), QPointF(maxX - in - tp - 7, maxY + d));
    path.lineTo(minX + in + tp + 7, maxY + d);
    path.quadTo(QPointF(minX + in + tp, maxY + d), QPointF(minX + in + tp, maxY + d - 7));
    path.closeSubpath();
    return path;
}

std::vector<XraySegment> XrayCase::louvreSegments(const Shell& shell, ChassisLayout::Span span, double lean) {
    std::vector<XraySegment> out;
    if (span.upper - span.lower < 2 * louvreMargin) {
        return out;
    }
    const double maxY = shell.rect.bottom();
    const double d = shell.plinthDepth;
    // Both ends are kept louvreMargin clear: a span of 0 to 30 gives slots at 4, 14 and 24, and
    // one of exactly 8 gives a single slot in its middle.
    for (double x = span.lower + louvreMargin; x <= span.upper - louvreMargin; x += louvrePitch) {
        // The lean is applied both ways, so a slot's foot lies 2 * lean to the right of its top.
        out.push_back({{x - lean, maxY + 0.19 * d}, {x + lean, maxY + 0.73 * d}});
    }
    return out;
}

void XrayCase::drawPlinth(QPainter& painter, const Shell& shell, const XrayInk& ink) {
    painter.save();
    const QPainterPath plinth = shell.plinthPath();
    painter.fillPath(plinth, XrayInk::at(ink.well, 0.9));
    QPen edge(XrayInk::at(ink.edge, 0.1), 1);
    edge.setJoinStyle(Qt::MiterJoin);
    painter.strokePath(plinth, edge);
    const QRectF shadow(shell.rect.left() + shell.plinthInset, shell.rect.bottom(),
                        shell.rect.width() - 2 * shell.plinthInset, 7);
    GlowLayer::paint(painter, 4, 0.6, shadow, [&](QPainter& p) { p.fillRect(shadow, Qt::black); });
    painter.restore();
}

void XrayCase::louvres(QPainter& painter, const Shell& shell, ChassisLayout::Span span, const QColor& tint,
                       double lean) {
    QPainterPath path;
    for (const auto& s : louvreSegments(shell, span, lean)) {
        path.moveTo(s.a);
        path.lineTo(s.b);
    }
    QPen pen(tint, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
    // One stroke for the whole path, so slots that touch don't add up a translucent tint.
    painter.strokePath(path, pen);
}

void XrayCase::draw(QPainter& painter, const Shell& shell, const XrayInk& ink) {
    drawPlinth(painter, shell, ink);
    const QPainterPath outline = continuousRoundedRect(shell.rect, shell.corner);
    painter.fillPath(outline, XrayInk::at(ink.well, 0.55));
    QPen edge(XrayInk::at(ink.edge, 0.14), 1.5);
    edge.setJoinStyle(Qt::MiterJoin);
    painter.strokePath(outline, edge);
}

} // namespace norlo
