#include "Norlo/GUI/Xray/MiniSectionXrayGeometry.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace norlo {

namespace {

using Span = ChassisLayout::Span;

struct OverheadLane {
    double entry, rise, deck, dropX, dropY, outFraction;
};
constexpr OverheadLane overheadLanes[] = {
    {118, 74, 86, 886, 214, 0.96},
    {130, 90, 99, 870, 228, 0.90},
};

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

Span exhaustSpan(const ChassisLayout& layout) {
    return layout.span(layout.exhaust, false);
}
Span intakeSpan(const ChassisLayout& layout) {
    return layout.span(layout.intake, true);
}

double along(const Span& span, double fraction) {
    return span.lower + (span.upper - span.lower) * fraction;
}

// 0.3 → cap once the temperature passes 45 °C, rising over the next 45 degrees.
double glowFrom(double temperature, double base, double rise) {
    const double e = (temperature - 45) / 45;
    return e >= 0 ? base + rise * std::min(e, 1.0) : base;
}

} // namespace

QRectF MiniSectionXrayGeometry::rotorBox(const ChassisLayout::Seat& seat) {
    const double r = seat.radius;
    const double h = 2 * r / std::max(seat.aspect, 0.01);
    return {seat.center.x - r, seat.center.y - h / 2, 2 * r, h};
}

QRectF MiniSectionXrayGeometry::firstRotorBox(const ChassisLayout& layout) {
    if (layout.seats.empty()) {
        return {layout.width / 2, layout.height / 2, 0, 0};
    }
    return rotorBox(layout.seats.front());
}

std::vector<QPainterPath> MiniSectionXrayGeometry::lanes(const ChassisLayout& layout, int seat) {
    if (seat < 0 || std::size_t(seat) >= layout.seats.size()) {
        return {};
    }
    const QRectF box = rotorBox(layout.seats[std::size_t(seat)]);
    const Span out = exhaustSpan(layout);
    std::vector<QPainterPath> paths;
    for (const auto& l : overheadLanes) {
        const double e = l.entry, m = l.rise, d = l.deck, px = l.dropX, py = l.dropY;
        const double x = along(out, l.outFraction);
        QPainterPath p;
        p.moveTo(e, floorY);
        p.cubicTo(e - 4, 348, m, d + 234, m, d + 182);
        p.cubicTo(m, d + 82, m + 4, d, m + 78, d);
        p.cubicTo(294, d - 5, 420, d - 5, 560, d);
        p.cubicTo(660, d, 740, d - 6, 812, d - 6);
        p.cubicTo(px - 8, d - 4, px + 8, py - 64, px, py);
        p.cubicTo(px - 2, 306, x - 16, 336, x, floorY);
        paths.push_back(p);
    }
    for (const auto& l : rotorLanes) {
        const double e = l.entryX, d = l.deckY, k = l.rimX;
        QPainterPath p;
        p.moveTo(e, floorY);
        if (!l.riseX) {
            const double g = std::min(k - 30, e + 112);
            p.cubicTo(e - 4, 320, e + 36, d, g, d);
            p.cubicTo(g + 40, d, k - 40, d, k, d);
        } else {
            const double m = *l.riseX;
            p.cubicTo(e - 4, 348, m, 320, m, 268);
            p.cubicTo(m, 168, m + 4, d, m + 78, d);
            p.cubicTo(m + 220, d - 5, k - 240, d - 5, k, d);
        }
        const double c = box.left() + l.intoFraction * box.width();
        const double y = box.top() + l.crossFraction * box.height();
        const double x = along(out, l.outFraction);
        p.cubicTo(k + (c - k) * 0.62, d, c, d + (box.top() - d) * 0.5, c, box.top());
        p.cubicTo(c, y, (c + box.right()) / 2, y, box.right(), y);
        p.cubicTo(box.right() + (x - box.right()) * 0.5, y, x - 0.35 * (x - box.right()), 348, x, floorY);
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
    std::vector<double> xs;
    for (double x = in.lower + 50; x <= in.upper - 30; x += 82) {
        xs.push_back(x);
    }
    return xs;
}

std::vector<double> MiniSectionXrayGeometry::exhaustArrows(const ChassisLayout& layout) {
    const Span out = exhaustSpan(layout);
    std::vector<double> xs;
    for (double x = out.lower + 26; x <= out.upper - 24; x += 44) {
        xs.push_back(x);
    }
    return xs;
}

double MiniSectionXrayGeometry::dieGlow(double temperature) {
    return glowFrom(temperature, 0.3, 0.38);
}

double MiniSectionXrayGeometry::radiatorGlow(double temperature) {
    return glowFrom(temperature + radiatorOffset, 0.26, 0.3);
}

} // namespace norlo
