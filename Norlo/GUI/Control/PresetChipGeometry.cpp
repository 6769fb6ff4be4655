/*
 * Computes how many chip columns fit a width, scales fan curves into a chip's small frame and
 * picks the colours of a chip. Nothing here keeps state, so layout and painting can ask again
 * whenever the width, the theme or the choice changes.
 */
#include "Norlo/GUI/Control/PresetChipGeometry.h"

#include <algorithm>
#include <cmath>

#include "Norlo/GUI/Kit/Theme.h"
#include "NorloCore/SaturatingInt.h"

namespace norlo {

QColor faded(QColor colour, double opacity) {
    colour.setAlphaF(static_cast<float>(colour.alphaF() * opacity));
    return colour;
}

ChipColumns PresetChipGeometry::columns(double width, bool compact) {
    const double minimum = compact ? compactMinimumColumn : minimumColumn;
    if (!std::isfinite(width) || width <= 0) {
        return {1, 0};
    }
    // n columns take n · minimum + (n − 1) · spacing, so adding one spacing to both sides turns
    // the fit into a plain division. At width 340 and minimum 160, 348 / 168 gives 2 columns of
    // (340 − 8) / 2 = 166.
    const int count = std::max(1, saturatingInt((width + spacing) / (minimum + spacing), Rounding::down, 1));
    return {count, (width - spacing * (count - 1)) / count};
}

QPointF PresetChipGeometry::miniPoint(const CurvePoint& point) {
    // 65 °C at 3,100 RPM lands at (22, 10).
    return {(point.temp - 30) / 70 * miniWidth, 18 - point.rpm / 6200 * 16};
}

QPainterPath PresetChipGeometry::miniCurve(const std::vector<CurvePoint>& points) {
    QPainterPath path;
    if (points.empty()) {
        return path;
    }
    path.moveTo(miniPoint(points.front()));
    for (std::size_t i = 1; i < points.size(); ++i) {
        path.lineTo(miniPoint(points[i]));
    }
    return path;
}

QColor chosenChipFill(bool darkScheme) {
    return Theme::rgb(46, 155, 214, darkScheme ? 0.18 : 0.16);
}

ChipLook chipLook(bool isBuiltInMax, bool chosen, bool darkScheme, const Theme& theme) {
    ChipLook look;
    look.fill = chosen ? chosenChipFill(darkScheme) : theme.chipBg;
    if (isBuiltInMax) {
        look.tint = theme.wheat;
        look.outline = faded(theme.wheat, darkScheme ? 0.6 : 0.7);
    } else {
        look.tint = theme.accent;
        look.outline = chosen ? faded(theme.accent, 0.6) : QColor(Qt::transparent);
    }
    return look;
}

} // namespace norlo
