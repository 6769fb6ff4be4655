/*
 * Builds the fixed drawing of each chassis family and answers geometry questions about it.
 * ChassisLayout::of picks the builder: the two section drawings are shared constants copied
 * through trimmed, while the others are built afresh on each call. The fan count decides how many
 * seats appear; imacChin also picks a position by it, and neutral derives radius and spacing from
 * it. A finished layout then gives its paint order through seatsBackToFront, its openings through
 * span, and whether those lie apart through breathesInTwoPlaces.
 */
#include "NorloCore/ChassisLayout.h"

#include <algorithm>
#include <numeric>

namespace norlo {

std::string_view toString(ChassisEdge edge) {
    switch (edge) {
    case ChassisEdge::top:
        return "top";
    case ChassisEdge::bottom:
        return "bottom";
    case ChassisEdge::leading:
        return "leading";
    case ChassisEdge::trailing:
        return "trailing";
    case ChassisEdge::intoPage:
        return "intoPage";
    }
    return "top";
}

// Compares against toString, so reading and writing share one set of names. Case matters, and any
// other text gives none.
std::optional<ChassisEdge> parseChassisEdge(std::string_view raw) {
    for (ChassisEdge e : {ChassisEdge::top, ChassisEdge::bottom, ChassisEdge::leading, ChassisEdge::trailing,
                          ChassisEdge::intoPage}) {
        if (toString(e) == raw) {
            return e;
        }
    }
    return std::nullopt;
}

std::string_view toString(ChassisLayout::SeatStyle style) {
    return style == ChassisLayout::SeatStyle::cutRotor ? "cutRotor" : "disc";
}

std::optional<ChassisLayout::SeatStyle> parseSeatStyle(std::string_view raw) {
    if (raw == "disc") {
        return ChassisLayout::SeatStyle::disc;
    }
    if (raw == "cutRotor") {
        return ChassisLayout::SeatStyle::cutRotor;
    }
    return std::nullopt;
}

double ChassisLayout::Seat::height() const {
    return 2 * radius / std::max(aspect, 0.01);
}

double ChassisLayout::aspectRatio() const {
    return height > 0 ? width / height : 0;
}

namespace {

using Seat = ChassisLayout::Seat;
using SeatStyle = ChassisLayout::SeatStyle;

Seat disc(double x, double y, double radius, bool clockwise) {
    return {{x, y}, radius, clockwise, SeatStyle::disc, 1, 0};
}

} // namespace

ChassisLayout ChassisLayout::of(ChassisFamily family, int fanCount) {
    switch (family) {
    case ChassisFamily::laptop:
        return laptop(fanCount);
    case ChassisFamily::imacChin:
        return imacChin(fanCount);
    case ChassisFamily::miniSection:
        // trimmed works on a copy, so the shared section drawing keeps its seats for later
        // callers.
        return miniSection().trimmed(fanCount);
    case ChassisFamily::studioSection:
        return studioSection().trimmed(fanCount);
    case ChassisFamily::neutral:
        return neutral(fanCount);
    }
    return neutral(fanCount);
}

ChassisLayout ChassisLayout::laptop(int fanCount) {
    ChassisLayout l{.family = ChassisFamily::laptop,
                    .height = 630,
                    .seats = {disc(252, 252, 112, false), disc(748, 252, 112, true)},
                    .intake = ChassisEdge::leading,
                    .exhaust = ChassisEdge::top};
    return l.trimmed(std::min(fanCount, 2));
}

ChassisLayout ChassisLayout::imacChin(int fanCount) {
    ChassisLayout l{.family = ChassisFamily::imacChin,
                    .height = 300,
                    .intake = ChassisEdge::bottom,
                    .exhaust = ChassisEdge::intoPage,
                    .vent = P{500, 116}};
    // Zero or a negative count matches neither branch and leaves the drawing without seats; three
    // or more still get two.
    if (fanCount == 1) {
        // A single fan sits on the right, where the two-fan model has its second one.
        l.seats = {disc(800, 190, 52, true)};
    } else if (fanCount >= 2) {
        l.seats = {disc(218, 190, 52, false), disc(800, 190, 52, true)};
    }
    return l;
}

const ChassisLayout& ChassisLayout::miniSection() {
    // Built once, on the first call, and shared by reference. Intake and exhaust use the same
    // edge, so the two spans are what tells them apart.
    static const ChassisLayout l{.family = ChassisFamily::miniSection,
                                 .height = 420,
                                 .seats = {{{567, 272}, 276, false, SeatStyle::cutRotor, 5.2, 0}},
                                 .intake = ChassisEdge::bottom,
                                 .exhaust = ChassisEdge::bottom,
                                 .intakeSpan = Span{90, 600},
                                 .exhaustSpan = Span{800, 956}};
    return l;
}

// Each rotor is 350 wide and about 83 high (350 / 4.2), so the outlines overlap between roughly y
// 163 and 172. That overlap is why the seats need different depths.
const ChassisLayout& ChassisLayout::studioSection() {
    // Seat 0 is set nearer the viewer than seat 1, so it is drawn over it.
    static const ChassisLayout l{.family = ChassisFamily::studioSection,
                                 .height = 480,
                                 .seats = {{{340, 205}, 175, false, SeatStyle::cutRotor, 4.2, 1},
                                           {{415, 130}, 175, true, SeatStyle::cutRotor, 4.2, 0}},
                                 .intake = ChassisEdge::bottom,
                                 .exhaust = ChassisEdge::trailing,
                                 .intakeSpan = Span{90, 360}};
    return l;
}

ChassisLayout ChassisLayout::neutral(int fanCount) {
    ChassisLayout l{.family = ChassisFamily::neutral,
                    .height = 520,
                    .intake = ChassisEdge::bottom,
                    .exhaust = ChassisEdge::top};
    const int n = std::max(fanCount, 0);
    if (n == 0) {
        return l;
    }
    // A long row would give a negative radius; such fans shrink to points rather than turn inside out.
    const double r = n == 1 ? 132 : std::max(std::min(880.0 / n * 0.5 - 18, 132.0), 0.0);
    l.seats.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        // Five fans give r = 880 / 5 * 0.5 - 18 = 70, so the centres run from 130 to 870 in steps
        // of 185, which leaves 45 between neighbouring circles. A single fan is centred
        // separately, because n - 1 would be a zero divisor.
        double x = n == 1 ? 500 : (r + 60) + (canvasWidth - 2 * (r + 60)) * i / (n - 1);
        l.seats.push_back(disc(x, 236, r, i % 2 == 0));
    }
    return l;
}

ChassisLayout ChassisLayout::trimmed(int n) const {
    ChassisLayout copy = *this;
    // Only ever removes seats: a count above the number of seats returns the drawing unchanged. A
    // negative n is raised to 0 before the cast, which would otherwise turn it into a huge size.
    if (n < int(seats.size())) {
        copy.seats.resize(size_t(std::max(n, 0)));
    }
    return copy;
}

// A span set on the layout is returned whatever edge is passed; the edge matters only when that
// side has no span of its own. Callers should therefore pass the layout's own intake or exhaust
// edge.
ChassisLayout::Span ChassisLayout::span(ChassisEdge edge, bool forIntake) const {
    if (const auto& own = forIntake ? intakeSpan : exhaustSpan) {
        return *own;
    }
    switch (edge) {
    case ChassisEdge::top:
    case ChassisEdge::bottom:
        return {0, width};
    case ChassisEdge::leading:
    case ChassisEdge::trailing:
        return {0, height};
    case ChassisEdge::intoPage:
        return {0, 0};
    }
    return {0, 0};
}

std::vector<int> ChassisLayout::seatsBackToFront() const {
    std::vector<int> order(seats.size());
    std::iota(order.begin(), order.end(), 0);
    // The sort is stable so that seats of equal depth keep fan order. The studio drawing, with
    // depths 1 and 0, gives the order 1, 0.
    std::stable_sort(order.begin(), order.end(),
                     [this](int a, int b) { return seats[a].depth < seats[b].depth; });
    return order;
}

bool ChassisLayout::breathesInTwoPlaces() const {
    if (intake != exhaust) {
        return true;
    }
    Span in = span(intake, true);
    Span out = span(exhaust, false);
    // Stretches that merely touch count as one place, since both comparisons are strict. In the
    // mini drawing the exhaust starts at 800, past the intake's end at 600, so the answer is true.
    return out.lower > in.upper || out.upper < in.lower;
}

} // namespace norlo
