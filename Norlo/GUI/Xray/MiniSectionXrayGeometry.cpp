/*
 * Computes coordinates for the small desktop's section drawing from constants and a ChassisLayout,
 * and paints nothing. Each air lane is a chain of cubic curves that starts on floorY, climbs to
 * its deck height, runs right and comes down to a point on the exhaust span. The lane tables fix
 * the board side, while the rotor box and the exhaust end come from the layout. The glow functions
 * turn a temperature into a strength through one shared ramp.
 */
#include "Norlo/GUI/Xray/MiniSectionXrayGeometry.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "Norlo/GUI/Xray/XrayParts.h"

namespace norlo {

namespace {

using Span = ChassisLayout::Span;

// An overhead lane ignores the rotor box: it runs right at height deck and turns down through
// (dropX, dropY). Both drop points fall inside sinkPlate, x 808 to 898 and y 198 to 234, so moving
// the plate means changing them too.
struct OverheadLane {
    double entry, rise, deck, dropX, dropY, outFraction;
};
constexpr OverheadLane overheadLanes[] = {
    {118, 74, 86, 886, 214, 0.96},
    {130, 90, 99, 870, 228, 0.90},
};

// riseX is the x of a vertical climb; without it the lane bends straight from the floor to its
// deck. intoFraction is measured across the rotor box's width, crossFraction down its height, and
// outFraction along the exhaust span.
struct RotorLane {
    double entryX;
    std::optional<double> riseX;
    double deckY, rimX, intoFraction, crossFraction, outFraction;
};
const RotorLane rotorLanes[] = {
    {142, 100, 112, 700, 0.87, 0.34, 0.88},
    {164, std::nullopt, 189, 664, 0.77, 0.55, 0.72},
    {186, std::nullopt, 202, 620, 0.70, 0.70, 0.59},
    {208, std::nullopt, 214, 348, 0.19, 0.86, 0.46},
};

double along(const Span& span, double fraction) {
    return span.lower + (span.upper - span.lower) * fraction;
}

// 0.3 → cap once the temperature passes 45 °C, rising over the next 45 degrees.
double glowFrom(double temperature, double base, double rise) {
    // At 72 °C e is 0.6, so dieGlow returns 0.3 + 0.38 * 0.6 = 0.528. A NaN fails the comparison
    // below and gives base.
    const double e = (temperature - 45) / 45;
    return e >= 0 ? base + rise * std::min(e, 1.0) : base;
}

} // namespace

const XrayCase::Shell& MiniSectionXrayGeometry::shell() {
    static const XrayCase::Shell shell{
        .rect = {24, 16, 952, 342}, .corner = 30, .plinthDepth = 26, .plinthInset = 28, .plinthTaper = 12};
    return shell;
}

QPainterPath MiniSectionXrayGeometry::radiatorOutline() {
    QPainterPath outline(QPointF(806, 194));
    outline.lineTo(902, 194);
    outline.cubicTo(938, 232, 960, 300, 956, 358);
    outline.lineTo(802, 358);
    outline.closeSubpath();
    return outline;
}

std::vector<QRectF> MiniSectionXrayGeometry::portSlots() {
    std::vector<QRectF> cuts;
    for (double y : XrayParts::steps(portWall.top() + 22, portWall.bottom() - 22, 22)) {
        cuts.emplace_back(portWall.left() + 8, y - 5, 34, 10);
    }
    return cuts;
}

Span MiniSectionXrayGeometry::intakeSpan(const ChassisLayout& layout) {
    return layout.span(layout.intake, true);
}

Span MiniSectionXrayGeometry::exhaustSpan(const ChassisLayout& layout) {
    return layout.span(layout.exhaust, false);
}

std::vector<XrayFade> MiniSectionXrayGeometry::fades(const ChassisLayout& layout) {
    return {XrayFade::edge(ChassisEdge::bottom, layout, 64, 6, layout.exhaustSpan),
            XrayFade::edge(ChassisEdge::bottom, layout, 64, 6, layout.intakeSpan)};
}

QRectF MiniSectionXrayGeometry::rotorBox(const ChassisLayout::Seat& seat) {
    const double r = seat.radius;
    // The floor of 0.01 keeps a zero or negative aspect from dividing by zero or flipping the box.
    // Radius 80 and aspect 2 give a box 160 wide and 80 high.
    const double h = 2 * r / std::max(seat.aspect, 0.01);
    return {seat.center.x - r, seat.center.y - h / 2, 2 * r, h};
}

QRectF MiniSectionXrayGeometry::firstRotorBox(const ChassisLayout& layout) {
    if (layout.seats.empty()) {
        // The zero-size box still gives shadingLine an end point, 60 right of the canvas centre.
        return {layout.width / 2, layout.height / 2, 0, 0};
    }
    return rotorBox(layout.seats.front());
}

std::vector<XrayPath> MiniSectionXrayGeometry::lanes(const ChassisLayout& layout, int seat) {
    if (seat < 0 || std::size_t(seat) >= layout.seats.size()) {
        return {};
    }
    const QRectF box = rotorBox(layout.seats[std::size_t(seat)]);
    const Span out = exhaustSpan(layout);
    std::vector<XrayPath> paths;
    for (const auto& l : overheadLanes) {
        const double e = l.entry, m = l.rise, d = l.deck, px = l.dropX, py = l.dropY;
        const double x = along(out, l.outFraction);
        XrayPath p;
        p.moveTo({e, floorY});
        p.cubicTo({e - 4, 348}, {m, d + 234}, {m, d + 182});
        p.cubicTo({m, d + 82}, {m + 4, d}, {m + 78, d});
        p.cubicTo({294, d - 5}, {420, d - 5}, {560, d});
        p.cubicTo({660, d}, {740, d - 6}, {812, d - 6});
        p.cubicTo({px - 8, d - 4}, {px + 8, py - 64}, {px, py});
        p.cubicTo({px - 2, 306}, {x - 16, 336}, {x, floorY});
        paths.push_back(p);
    }
    for (const auto& l : rotorLanes) {
        const double e = l.entryX, d = l.deckY, k = l.rimX;
        XrayPath p;
        p.moveTo({e, floorY});
        if (!l.riseX) {
            // The bend ends 112 past the entry, but at least 30 short of the rim. For entry 208
            // and rim 348 that is min(318, 320) = 318, so the flat run still goes rightwards.
            const double g = std::min(k - 30, e + 112);
            p.cubicTo({e - 4, 320}, {e + 36, d}, {g, d});
            p.cubicTo({g + 40, d}, {k - 40, d}, {k, d});
        } else {
            const double m = *l.riseX;
            p.cubicTo({e - 4, 348}, {m, 320}, {m, 268});
            p.cubicTo({m, 168}, {m + 4, d}, {m + 78, d});
            p.cubicTo({m + 220, d - 5}, {k - 240, d - 5}, {k, d});
        }
        const double c = box.left() + l.intoFraction * box.width();
        const double y = box.top() + l.crossFraction * box.height();
        const double x = along(out, l.outFraction);
        // The control points on both sides of this curve's end share its x, so the lane enters the
        // rotor box vertically and without a kink. It then turns level and leaves through the
        // right side at y.
        p.cubicTo({k + (c - k) * 0.62, d}, {c, d + (box.top() - d) * 0.5}, {c, box.top()});
        p.cubicTo({c, y}, {(c + box.right()) / 2, y}, {box.right(), y});
        p.cubicTo({box.right() + (x - box.right()) * 0.5, y}, {x - 0.35 * (x - box.right()), 348},
                  {x, floorY});
        paths.push_back(p);
    }
    return paths;
}

std::pair<QPointF, QPointF> MiniSectionXrayGeometry::shadingLine(const ChassisLayout& layout) {
    const QRectF box = firstRotorBox(layout);
    return {QPointF(120, 384), QPointF(box.right() + 60, box.center().y() + 24)};
}

std::vector<double> MiniSectionXrayGeometry::intakeChevrons(const ChassisLayout& layout) {
    const Span in = intakeSpan(layout);
    return XrayParts::steps(in.lower + 50, in.upper - 30, 82);
}

std::vector<double> MiniSectionXrayGeometry::exhaustArrows(const ChassisLayout& layout) {
    const Span out = exhaustSpan(layout);
    return XrayParts::steps(out.lower + 26, out.upper - 24, 44);
}

double MiniSectionXrayGeometry::dieGlow(double temperature) {
    return glowFrom(temperature, 0.3, 0.38);
}

double MiniSectionXrayGeometry::radiatorGlow(double temperature) {
    // The offset shifts the ramp: this glow starts to grow at a die temperature of 34 °C and
    // reaches its cap of 0.56 at 79 °C.
    return glowFrom(temperature + radiatorOffset, 0.26, 0.3);
}

} // namespace norlo
