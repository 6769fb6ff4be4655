/*
 * Computes the outlines, mark positions, lane figures, fades and temperature colours of the chin
 * cut-away, painting nothing and keeping no state between calls. leftCapSeat and rightCapSeat pick
 * a blower on their side of boardDivide, and platePath bends one end of a plate round such a seat
 * or falls back to a plain rectangle. Angles grow towards +y until the arc helper turns them into
 * Qt's.
 */
#include "Norlo/GUI/Xray/ChinXrayGeometry.h"
#include "Norlo/GUI/Kit/Angles.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <QColor>

#include "Norlo/GUI/Xray/XrayParts.h"

namespace norlo {

namespace {

// An arc about a centre from angle `from` to angle `to` (radians, growing towards +y, y down), in Qt's
// counter-clockwise degrees.
void arc(QPainterPath& path, QPointF centre, double radius, double from, double to) {
    const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    // Start and sweep are both negated because y runs down here while Qt counts counter-clockwise:
    // a start of -π/2, straight up, becomes Qt's 90.
    path.arcTo(box, -from * radiansToDegrees, -(to - from) * radiansToDegrees);
}

// A quarter-circle corner of the plate's radius, from the side it arrives on to the side it leaves by.
void corner(QPainterPath& path, QPointF centre, double fromDegrees) {
    const double r = ChinXrayGeometry::plateRadius;
    // The sweep of -90 runs clockwise on screen, so both outlines in platePath have to visit their
    // corners in that direction.
    path.arcTo(QRectF(centre.x() - r, centre.y() - r, 2 * r, 2 * r), fromDegrees, -90);
}

} // namespace

ChinXrayGeometry::Plate ChinXrayGeometry::platePath(const QRectF& plate,
                                                    const std::optional<ChassisLayout::Seat>& cap,
                                                    bool trailing) {
    const double minX = plate.left(), maxX = plate.right(), minY = plate.top(), maxY = plate.bottom();
    Plate result;
    auto plain = [&] {
        result.path = QPainterPath();
        result.path.addRoundedRect(plate, plateRadius, plateRadius);
        result.spanStart = minX;
        result.spanEnd = maxX;
        return result;
    };
    if (!cap) {
        return plain();
    }
    const double cx = cap->center.x, cy = cap->center.y;
    const double big = cap->radius + capClearance;
    // By Pythagoras, the squared half-widths of the cap circle at the plate's two long edges. With
    // a cap radius of 70 and the top edge 56 above the centre, 4900 - 3136 = 1764, so a is 42. The
    // test below asks for "not greater than 0" so that NaN also ends in the plain plate.
    const double topReach = big * big - (cy - minY) * (cy - minY);
    const double bottomReach = big * big - (maxY - cy) * (maxY - cy);
    // The circle must cross both edges, else the square roots have no value.
    if (!(topReach > 0) || !(bottomReach > 0) || !std::isfinite(cx) || !std::isfinite(cy)) {
        return plain();
    }
    const double a = std::sqrt(topReach);
    const double b = std::sqrt(bottomReach);
    const QPointF centre(cx, cy);
    QPainterPath& p = result.path;
    if (trailing) {
        // The cap runs from the top edge round the right side to the bottom. With the centre
        // between the edges alpha is negative and beta positive; with the centre above or below
        // the plate beta can be the smaller, and taking a turn off alpha keeps the sweep positive.
        double alpha = std::atan2(minY - cy, -a);
        const double beta = std::atan2(maxY - cy, -b);
        if (beta < alpha) {
            alpha -= 2 * std::numbers::pi;
        }
        p.moveTo(minX + plateRadius, minY);
        p.lineTo(cx - a, minY);
        arc(p, centre, big, alpha, beta);
        p.lineTo(minX + plateRadius, maxY);
        corner(p, {minX + plateRadius, maxY - plateRadius}, 270);
        corner(p, {minX + plateRadius, minY + plateRadius}, 180);
        p.closeSubpath();
        result.spanStart = minX;
        result.spanEnd = cx - a;
    } else {
        const double alpha = std::atan2(maxY - cy, b);
        // This cap runs from the bottom edge round the left side to the top, so beta normally
        // needs the added turn: with alpha at 54° and beta at -53°, beta becomes 307° and the arc
        // sweeps 253°.
        double beta = std::atan2(minY - cy, a);
        if (beta < alpha) {
            beta += 2 * std::numbers::pi;
        }
        p.moveTo(cx + a, minY);
        p.lineTo(maxX - plateRadius, minY);
        corner(p, {maxX - plateRadius, minY + plateRadius}, 90);
        corner(p, {maxX - plateRadius, maxY - plateRadius}, 0);
        p.lineTo(cx + b, maxY);
        arc(p, centre, big, alpha, beta);
        p.closeSubpath();
        result.spanStart = cx + a;
        result.spanEnd = maxX;
    }
    return result;
}

// Both searches compare strictly, so a seat exactly on the divide caps neither plate.
std::optional<ChassisLayout::Seat> ChinXrayGeometry::leftCapSeat(const ChassisLayout& layout) {
    for (const auto& seat : layout.seats) {
        if (seat.center.x < boardDivide) {
            return seat;
        }
    }
    return std::nullopt;
}

std::optional<ChassisLayout::Seat> ChinXrayGeometry::rightCapSeat(const ChassisLayout& layout) {
    for (const auto& seat : layout.seats) {
        if (seat.center.x > boardDivide) {
            return seat;
        }
    }
    return std::nullopt;
}

std::vector<ChinXrayGeometry::Lane> ChinXrayGeometry::lanes(const ChassisLayout& layout, int seat) {
    if (seat < 0 || std::size_t(seat) >= layout.seats.size() || !layout.vent) {
        return {};
    }
    const auto& s = layout.seats[std::size_t(seat)];
    const double cx = s.center.x, cy = s.center.y;
    const double vx = layout.vent->x, vy = layout.vent->y;
    // o is 1 with the vent to the right of the seat, else -1, and mirrors the exit and via points;
    // k steps the start angles backwards for a clockwise blower.
    const double o = cx < vx ? 1 : -1;
    const double k = s.clockwise ? -1 : 1;
    double base = 0;
    // The angles come in mirrored pairs: swapping left and right turns an angle t into 180 - t,
    // flips the rotation and swaps leading with trailing, as in 200 and -20. Change both of a pair
    // together.
    switch (layout.intake) {
    case ChassisEdge::top:
        base = s.clockwise ? -60 : -120;
        break;
    case ChassisEdge::leading:
        base = s.clockwise ? 200 : 142;
        break;
    case ChassisEdge::trailing:
        base = s.clockwise ? 38 : -20;
        break;
    case ChassisEdge::bottom:
    case ChassisEdge::intoPage:
        base = s.clockwise ? 60 : 120;
        break;
    }
    std::vector<Lane> result;
    for (int i = 0; i < 5; ++i) {
        const double u = i - 2;
        Lane lane;
        lane.center = {cx, cy};
        lane.entry = {cx + 21 * u, 286};
        lane.exit = {vx - 16 * o, vy + 3 * u};
        lane.via = {cx + (s.radius + 118) * o, cy - 14 + 12 * u};
        lane.clockwise = s.clockwise;
        // A clockwise blower with a top intake gets starts of -60, -73, -86, -99 and -112, while
        // the sweeps shrink from 400 to 340 degrees.
        lane.a0 = base + 13 * k * i;
        lane.sweep = 400 - 15 * i;
        lane.r0 = 13 + 4.5 * i;
        lane.r1 = 24 + 5 * i;
        result.push_back(lane);
    }
    return result;
}

std::vector<double> ChinXrayGeometry::grilleLines(const QRectF& speaker) {
    return XrayParts::steps(speaker.top() + 14, speaker.bottom() - 14, 15);
}

std::vector<double> ChinXrayGeometry::ventSlots(QPointF vent) {
    // Only the plate's x range counts: less the margins, the slots span 66 to each side of the
    // vent.
    const QRectF plate(vent.x() - 78, vent.y() - 11, 156, 22);
    return XrayParts::steps(plate.left() + 12, plate.right() - 12, 11);
}

std::vector<double> ChinXrayGeometry::intakeSlots(double seatX) {
    return XrayParts::steps(seatX - 52, seatX + 52, 10);
}

std::vector<double> ChinXrayGeometry::fins() {
    return XrayParts::steps(sinkRect.left() + 9, sinkRect.right() - 9, 9);
}

std::vector<double> ChinXrayGeometry::supplyHoles() {
    return XrayParts::steps(psuRect.left() + 11, psuRect.right() - 11, 11);
}

std::vector<XrayFade> ChinXrayGeometry::fades(const ChassisLayout& layout) {
    std::vector<XrayFade> out{XrayFade::edge(ChassisEdge::bottom, layout, 46, 6)};
    if (layout.vent) {
        const QPointF vent(layout.vent->x, layout.vent->y);
        constexpr double radius = 76;
        // The square just encloses the spot's circle, reaching 76 from the vent on each side.
        out.push_back({.rect = {vent.x() - radius, vent.y() - radius, 2 * radius, 2 * radius},
                       .from = vent,
                       .to = vent,
                       .spot = vent,
                       .spotRadius = radius});
    }
    return out;
}

double ChinXrayGeometry::glow(double temperature, double a, double b) {
    // NaN would pass through std::clamp unchanged and spoil the strength. Halfway, at 67.5 °C, the
    // result is a / 2 + b.
    if (std::isnan(temperature)) {
        return b;
    }
    return std::clamp((temperature - 45) / 45, 0.0, 1.0) * a + b;
}

QColor ChinXrayGeometry::partInk(double temperature) {
    // Exactly 70 °C gives the teal, and so does NaN, since its comparison is false.
    return temperature > 70 ? QColor(27, 18, 6) : QColor(8, 34, 46);
}

} // namespace norlo
