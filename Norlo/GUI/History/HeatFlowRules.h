#pragma once
// The geometry of the heat-flow card: the ribbon between the SoC and the fan, its thickness from the
// fan's speed, and how the card's width divides between the nodes and the ribbon.

#include <string>
#include <utility>

#include <QColor>
#include <QPainterPath>

#include "NorloCore/FanCurve.h"

namespace norlo {

struct HeatFlowRules {
    static constexpr double framedPadding = 20;
    static constexpr double wellPadding = 16;
    static constexpr double nodeWidth = 96;
    static constexpr double nodePadding = 10;
    static constexpr double ribbonHeight = 120;

    // Half the ribbon's thickness: 8 at a standstill, 54 at the fan's full speed and more above it. The
    // full speed counts as at least 1 RPM and a speed that is not a number as 0, so a fan reporting no
    // maximum never gives an endless ribbon.
    static double ribbonHalfWidth(double rpm, const FanGrid& grid);
    // The ribbon's outline in a frame of the given width: its centre line falls from y 44 to y 76.
    static QPainterPath ribbon(double width, double halfWidth);
    // The estimated SoC power at a temperature as the card writes it: "%.1f W" whatever the locale.
    static std::string wattsText(double celsius);
    // The ribbon's gradient: the ramp's colour at the temperature, then at 9 degrees less.
    static std::pair<QColor, QColor> ribbonColours(double celsius);
    // The ribbon's share of the well for a card width (framed or bare).
    static double ribbonWidth(double cardWidth, bool framed);
};

} // namespace norlo
