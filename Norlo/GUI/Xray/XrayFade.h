#pragma once
// A region in which airflow lanes are erased: linear across a band, or radial around a spot.

#include <optional>

#include <QPointF>
#include <QRectF>

#include "NorloCore/ChassisLayout.h"

class QPainter;

namespace norlo {

struct XrayFade {
    QRectF rect;
    QPointF from; // fully erased here (linear fades)
    QPointF to;   // untouched from here on
    std::optional<QPointF> spot{};
    double spotRadius = 0;

    // Radial fades erase fully within this fraction of the spot radius.
    static constexpr double spotCore = 0.28;
    // How far a fade reaches past each end of its span along the edge.
    static constexpr double spanWidening = 46;

    // The band of thickness `depth` along an edge, erased within `inset` of it, over `along` widened by
    // 46 on each side (the whole edge without it). A span that is empty once widened and clamped gives
    // an empty fade, as does the `intoPage` edge; an empty fade erases nothing.
    static XrayFade edge(ChassisEdge edge, const ChassisLayout& layout, double depth, double inset,
                         std::optional<ChassisLayout::Span> along = std::nullopt);

    bool isEmpty() const { return rect.width() <= 0 || rect.height() <= 0; }
    // How much of a lane is erased at a point: 1 fully, 0 not at all.
    double erasure(QPointF at) const;
    // Fills the fade's shape with opaque-to-clear black; the caller sets destination-out.
    void fill(QPainter& painter) const;

    bool operator==(const XrayFade&) const = default;
};

} // namespace norlo
