/*
 * Strokes a series of values as a line within a rectangle, scaled to a range taken from the
 * values, floor and ceil.
 */
#include "Norlo/GUI/Window/Sparkline.h"

#include <QPainter>

#include "Norlo/GUI/Kit/SeriesShape.h"
#include "Norlo/GUI/Window/SensorsScreenRules.h"

namespace norlo {

void Sparkline::paint(QPainter& painter, const QRectF& rect) const {
    // A line needs two points.
    if (values.size() < 2) {
        return;
    }
    SparklineRange range = SparklineRange::of(values, floor, ceil);
    SeriesShape shape{values, range.lo, range.hi, false, true};
    // Keeps the antialiasing hint from leaking into the caller's later drawing.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, lineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.strokePath(shape.path(rect), pen);
    painter.restore();
}

} // namespace norlo
