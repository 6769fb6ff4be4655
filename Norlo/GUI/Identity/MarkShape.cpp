#include "Norlo/GUI/Identity/MarkShape.h"

#include <QPainterPathStroker>
#include <QTransform>

namespace norlo {

QPainterPath MarkShape::path(const QRectF& rect) const {
    QPainterPath blades;
    // Each blade is a half-disc: the arc and its diameter.
    const QPointF centres[] = {{702, 512}, {322, 512}};
    const double starts[] = {90, 270};
    for (int i = 0; i < 2; ++i) {
        QRectF box(centres[i].x() - bladeRadius, centres[i].y() - bladeRadius, 2 * bladeRadius,
                   2 * bladeRadius);
        QPainterPath half;
        half.arcMoveTo(box, starts[i]);
        half.arcTo(box, starts[i], 180);
        half.closeSubpath();
        QPainterPathStroker stroker;
        stroker.setWidth(weight);
        stroker.setCapStyle(Qt::RoundCap);
        stroker.setJoinStyle(Qt::RoundJoin);
        stroker.setMiterLimit(10);
        blades = blades.united(stroker.createStroke(half).united(half));
    }
    QTransform t;
    t.translate(rect.x(), rect.y());
    t.scale(rect.width() / canvas, rect.height() / canvas);
    t.translate(canvas / 2, canvas / 2);
    t.rotate(rotation);
    t.translate(-canvas / 2, -canvas / 2);
    return t.map(blades);
}

} // namespace norlo
