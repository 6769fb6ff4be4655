#pragma once
// The brand mark: two stroked half-discs on a 1024-unit design canvas, turned by -45°.

#include <QPainterPath>
#include <QRectF>

namespace norlo {

struct MarkShape {
    static constexpr double canvas = 1024;
    static constexpr double bladeRadius = 190;
    static constexpr double rotation = -45;

    double weight = 56; // stroke width in canvas units

    // The filled outline of the mark fitted into rect.
    QPainterPath path(const QRectF& rect) const;
};

} // namespace norlo
