/*
 * Draws keyboard focus rings as unfilled outlines with the caller's painter, whose pen and brush
 * stay changed afterwards.
 */
#include "Norlo/GUI/Kit/FocusRing.h"

#include <algorithm>

#include <QPainter>
#include <QWidget>

#include "Norlo/GUI/Kit/PlainButtons.h"
#include "Norlo/GUI/Kit/Shapes.h"

namespace norlo {

bool showsFocusRing(const QWidget* widget) {
    // The one watch every control asks: focus by Tab, Shift+Tab or a shortcut, until a click.
    return hasKeyboardFocus(widget);
}

void drawFocusRing(QPainter& painter, const QRectF& rect, double radius, const QColor& accent) {
    painter.setPen(QPen(accent, 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(continuousRoundedRect(rect.adjusted(1, 1, -1, -1), radius));
}

void drawFocusRingOnAccent(QPainter& painter, const QRectF& rect, double radius, const QColor& onAccent) {
    // The two insets add up to 2; radius 6 becomes 5, and one under 1 stops at 0.
    drawFocusRing(painter, rect.adjusted(1, 1, -1, -1), std::max(radius - 1, 0.0), onAccent);
}

void drawDotFocusRing(QPainter& painter, const QPointF& centre, double radius, const QColor& accent) {
    painter.setPen(QPen(accent, 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centre, radius, radius);
}

} // namespace norlo
