/*
 * Places the generic chassis's parts around whatever fans the layout holds. Much depends on
 * whether a fan reaches into the middle band. If none does, the SoC deck shares the fans' row and
 * a U-shaped pipe can reach the stack through a gap; if one does, the deck is set from the lowest
 * fan edge and two thin pipes climb instead. The pipe functions need the Cooler and the deck
 * height computed from the same layout.
 */
#include "Norlo/GUI/Xray/NeutralXrayGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace norlo {

namespace {
constexpr double caseLeft = 40;
constexpr double caseRight = 960;
constexpr double minGap = 32;
constexpr double fanClearance = 4;
constexpr double stackEdgeMin = 60;
constexpr double stackEdgeMax = 940;
constexpr double stackHalfSpan = 44;
constexpr double centre = 500;
} // namespace

bool NeutralXrayGeometry::overlapsBand(const ChassisLayout::Seat& seat) {
    return seat.center.x + seat.radius > bandLeft && seat.center.x - seat.radius < bandRight;
}

bool NeutralXrayGeometry::anyOverlapsBand(const ChassisLayout& layout) {
    return std::any_of(layout.seats.begin(), layout.seats.end(), &overlapsBand);
}

double NeutralXrayGeometry::deck(const ChassisLayout& layout) {
    if (layout.seats.empty()) {
        return deckWithoutFans;
    }
    if (anyOverlapsBand(layout)) {
        double lowest = -std::numeric_limits<double>::infinity();
        for (const auto& seat : layout.seats) {
            lowest = std::max(lowest, seat.center.y + seat.radius);
        }
        const double m = lowest + 20;
        // y grows downwards, so m lies 20 below the lowest fan edge: a fan ending at 330 gives 350
        // before the limits apply.
        return m < deckLowest ? deckLowest : std::min(m, deckWithoutFans);
    }
    double sum = 0;
    for (const auto& seat : layout.seats) {
        sum += seat.center.y;
    }
    return sum / double(layout.seats.size()) - 49;
}

std::vector<NeutralXrayGeometry::Gap> NeutralXrayGeometry::gaps(const ChassisLayout& layout) {
    std::vector<ChassisLayout::Seat> seats = layout.seats;
    std::stable_sort(seats.begin(), seats.end(),
                     [](const auto& a, const auto& b) { return a.center.x < b.center.x; });
    std::vector<Gap> found;
    double cursor = caseLeft;
    for (const auto& seat : seats) {
        const double lo = seat.center.x - seat.radius - fanClearance;
        if (lo - cursor > minGap) {
            found.push_back({cursor, lo});
        }
        // max keeps the cursor from moving back when a small fan lies within the reach of a wider
        // one. Fans of radius 100 at x 200 and 800 give the gaps 40 to 96, 304 to 696 and 904 to
        // 960.
        cursor = std::max(cursor, seat.center.x + seat.radius + fanClearance);
    }
    if (caseRight - cursor > minGap) {
        found.push_back({cursor, caseRight});
    }
    return found;
}

std::optional<NeutralXrayGeometry::Cooler> NeutralXrayGeometry::cooler(const ChassisLayout& layout) {
    if (layout.seats.empty()) {
        return std::nullopt;
    }
    double top = std::numeric_limits<double>::infinity();
    double left0 = std::numeric_limits<double>::infinity();
    double right0 = -std::numeric_limits<double>::infinity();
    for (const auto& seat : layout.seats) {
        top = std::min(top, seat.center.y - seat.radius);
        left0 = std::min(left0, seat.center.x - seat.radius);
        right0 = std::max(right0, seat.center.x + seat.radius);
    }
    // The stack ends 10 above the fans, so when it uses all the room its top is at 74, clear of
    // the exhaust vents drawn at y 64. Too little height means no cooler, and then neither stack
    // nor pipes are drawn.
    const double h = std::min(top - 84, stackMaxHeight);
    if (!(h >= stackMinHeight)) {
        return std::nullopt;
    }
    Cooler c;
    double left = 0;
    double right = 0;
    const auto room = gaps(layout);
    if (room.empty()) {
        c.anchor = centre;
        left = std::clamp(left0, stackEdgeMin, 456.0);
        right = std::clamp(right0, 544.0, stackEdgeMax);
    } else {
        // The gap nearest the centre; an earlier one keeps a tie.
        Gap best = room.front();
        for (const auto& gap : room) {
            if (std::abs(gap.mid() - centre) < std::abs(best.mid() - centre)) {
                best = gap;
            }
        }
        c.gap = best;
        c.anchor = best.mid();
        left = std::max(std::min(left0, c.anchor - stackHalfSpan), stackEdgeMin);
        right = std::min(std::max(right0, c.anchor + stackHalfSpan), stackEdgeMax);
    }
    c.stack = QRectF(left, top - 10 - h, right - left, h);
    // The U pipe takes its width from the gap, so it needs one as well as a clear band; otherwise
    // drawPipes draws the twin pipes.
    c.uPipe = !anyOverlapsBand(layout) && c.gap.has_value();
    return c;
}

NeutralXrayGeometry::Chips NeutralXrayGeometry::chips(const ChassisLayout& layout) {
    if (!layout.seats.empty() && !anyOverlapsBand(layout)) {
        return {{350, 606}, 44};
    }
    return {{312, 364, 596, 648}, 40};
}

QPainterPath NeutralXrayGeometry::uPipe(const Cooler& cooler, double deck) {
    QPainterPath path;
    if (!cooler.gap) {
        return path;
    }
    const double a = cooler.anchor;
    // The gap 304 to 696 gives 392 / 2 - 8 = 188, just under the cap of 190. The gaps found are
    // wider than 32, so s stays above 8.
    const double s = std::min((cooler.gap->end - cooler.gap->start) / 2 - 8, 190.0);
    const double b = deck - 4;
    const double y = cooler.stack.bottom() - 2;
    path.moveTo(a - s, y);
    path.cubicTo(a - s + 24, b - 38, 376, b, 420, b);
    path.lineTo(580, b);
    path.cubicTo(624, b, a + s - 24, b - 38, a + s, y);
    return path;
}

std::pair<QPainterPath, QPainterPath> NeutralXrayGeometry::twinPipes(const Cooler& cooler, double deck) {
    const double a = cooler.anchor;
    // The pipes start 4 inside the package's sides at 420 and 580, and end 9 to either side of the
    // anchor, which leaves 6 between strokes 12 wide.
    const double s = deck + 28;
    const double e = cooler.stack.bottom() - 4;
    QPainterPath left;
    left.moveTo(424, s);
    left.cubicTo(424 + (a - 424) * 0.55, s - 12, a - 9, e + (s - e) * 0.62, a - 9, e);
    QPainterPath right;
    right.moveTo(576, s);
    right.cubicTo(576 + (a - 576) * 0.55, s - 12, a + 9, e + (s - e) * 0.62, a + 9, e);
    return {left, right};
}

double NeutralXrayGeometry::glow(double temperature, double a, double b) {
    // std::clamp would hand a NaN straight through, so an unknown temperature gets the base
    // strength b here.
    if (std::isnan(temperature)) {
        return b;
    }
    return std::clamp((temperature - 45) / 45, 0.0, 1.0) * a + b;
}

} // namespace norlo
