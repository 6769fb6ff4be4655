/*
 * Turns fan speed, temperature and card width into the ribbon's thickness, outline, colours, text
 * and width, keeping no state.
 */
#include "Norlo/GUI/History/HeatFlowRules.h"

#include <algorithm>
#include <cmath>

#include "NorloCore/HeatFlow.h"
#include "NorloCore/NumberFormat.h"
#include "NorloCore/ThermalRamp.h"

namespace norlo {

double HeatFlowRules::ribbonHalfWidth(double rpm, const FanGrid& grid) {
    const double speed = std::isfinite(rpm) ? rpm : 0;
    const double full = std::isfinite(grid.rpmMax) ? std::max(grid.rpmMax, 1.0) : 1.0;
    // With a maximum of 5000, a speed of 2500 gives 0.5 * 46 + 8 = 31.
    const double half = speed / full * 46 + 8;
    // A huge finite speed can still overflow in the product.
    return std::isfinite(half) ? half : 8;
}

QPainterPath HeatFlowRules::ribbon(double width, double h) {
    QPainterPath path;
    const double w = width;
    path.moveTo(0, 44 - h);
    // Both control points sit at mid-width, level with their own ends, so the edge leaves and
    // arrives horizontally.
    path.cubicTo(w / 2, 44 - h, w / 2, 76 - h, w, 76 - h);
    path.lineTo(w, 76 + h);
    path.cubicTo(w / 2, 76 + h, w / 2, 44 + h, 0, 44 + h);
    path.closeSubpath();
    return path;
}

std::string HeatFlowRules::wattsText(double celsius) {
    return localizedDecimal(HeatFlow::watts(celsius), 1, NumberLocale::posix()) + " W";
}

std::pair<QColor, QColor> HeatFlowRules::ribbonColours(double celsius) {
    auto colour = [](double t) {
        const RGB c = ThermalRamp::color(t);
        return QColor::fromRgbF(float(c.r), float(c.g), float(c.b));
    };
    return {colour(celsius), colour(celsius - 9)};
}

double HeatFlowRules::ribbonWidth(double cardWidth, bool framed) {
    const double well = framed ? cardWidth - 2 * framedPadding : cardWidth;
    // Framed at 520: 480 - 32 - 232 = 216. A card too narrow for its nodes gets 0, not a negative
    // width.
    return std::max(0.0, well - 2 * wellPadding - 2 * (nodeWidth + 2 * nodePadding));
}

} // namespace norlo
