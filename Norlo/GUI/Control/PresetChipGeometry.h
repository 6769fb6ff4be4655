#pragma once
// The preset chip grid's columns, the mini curve of a chip and the colours of each kind of chip.

#include <vector>

#include <QColor>
#include <QPainterPath>
#include <QPointF>

#include "NorloCore/FanCurve.h"

namespace norlo {

struct Theme;

struct ChipColumns {
    int count = 1;
    double width = 0;
    bool operator==(const ChipColumns&) const = default;
};

struct PresetChipGeometry {
    static constexpr double minimumColumn = 160;
    static constexpr double compactMinimumColumn = 130;
    static constexpr double spacing = 8; // between columns and between rows
    static constexpr double miniWidth = 44;
    static constexpr double miniHeight = 20;
    static constexpr double chipHeight = 36; // 20-point curve frame padded 8 above and below
    static constexpr double cornerRadius = 8;
    static constexpr double paddingX = 12;
    static constexpr double paddingY = 8;
    static constexpr double rowSpacing = 8; // between curve, name and spacer

    // As many columns of at least `minimum` as fit, stretched to fill the width.
    static ChipColumns columns(double width, bool compact);
    // A curve point in the chip's 44 × 20 frame: 30…100 °C across, 0…6,200 RPM from 18 up to 2.
    // Points outside those ranges draw outside the frame.
    static QPointF miniPoint(const CurvePoint& point);
    static QPainterPath miniCurve(const std::vector<CurvePoint>& points);
};

struct ChipLook {
    QColor tint;
    QColor fill;
    QColor outline;
};

// The colour at a share of its own opacity.
QColor faded(QColor colour, double opacity);

// Only the built-in "Max" chip is wheat; a custom preset based on Max is not.
ChipLook chipLook(bool isBuiltInMax, bool chosen, bool darkScheme, const Theme& theme);
// The one fixed colour of the chips: sRGB 46, 155, 214 at 0.18 (dark) or 0.16 (light).
QColor chosenChipFill(bool darkScheme);

} // namespace norlo
