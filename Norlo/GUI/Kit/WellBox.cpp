/*
 * Fills a rounded shape in the theme's well colour, strokes its edge, then hands the same painter
 * to an optional caller-supplied function.
 */
#include "Norlo/GUI/Kit/WellBox.h"

#include <QPainter>

#include "Norlo/GUI/Kit/Shapes.h"

namespace norlo {

WellBox::WellBox(const Theme& theme, double radius, QWidget* parent)
    : QWidget(parent), theme_(theme), radius_(radius) {}

void WellBox::paintEvent(QPaintEvent* /*event*/) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a unit in on each side keeps the 1-wide edge inside the widget.
    const QPainterPath shape = continuousRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius_);
    p.fillPath(shape, theme_.well);
    p.setPen(QPen(theme_.hairline, 1));
    p.drawPath(shape);
    if (extra) {
        extra(p);
    }
}

} // namespace norlo
