#pragma once
// The X-ray geometry of a chassis family: a drawing 1000 units wide (x right, y down) with fan seats and
// the edges through which air enters and leaves.

#include <optional>
#include <string_view>
#include <vector>

#include "NorloCore/ChassisFamily.h"

namespace norlo {

// Where air crosses the outline of the drawing; `intoPage` moves perpendicular to it.
enum class ChassisEdge { top, bottom, leading, trailing, intoPage };

std::string_view toString(ChassisEdge edge);
std::optional<ChassisEdge> parseChassisEdge(std::string_view raw);

struct ChassisLayout {
    struct P {
        double x = 0;
        double y = 0;
        bool operator==(const P&) const = default;
    };

    // `disc`: a round fan seen face-on; `cutRotor`: a rotor cut lengthwise in a section drawing.
    enum class SeatStyle { disc, cutRotor };

    struct Seat {
        P center;
        double radius = 0;
        bool clockwise = false;
        SeatStyle style = SeatStyle::disc;
        double aspect = 1; // width to height of the outline
        int depth = 0;     // higher is nearer the viewer

        double width() const { return 2 * radius; }
        double height() const;
        bool operator==(const Seat&) const = default;
    };

    // A closed stretch along an edge, in drawing units.
    struct Span {
        double lower = 0;
        double upper = 0;
        bool operator==(const Span&) const = default;
    };

    static constexpr double canvasWidth = 1000;

    ChassisFamily family = ChassisFamily::neutral;
    double width = canvasWidth;
    double height = 0;
    std::vector<Seat> seats{}; // seat i belongs to fan i
    ChassisEdge intake = ChassisEdge::bottom;
    ChassisEdge exhaust = ChassisEdge::top;
    std::optional<Span> intakeSpan{};  // absent: the whole edge breathes
    std::optional<Span> exhaustSpan{}; // absent: the whole edge breathes
    std::optional<P> vent{};           // the all-in-one's chin vent

    bool operator==(const ChassisLayout&) const = default;

    // Width over height; 0 for a layout without a positive height.
    double aspectRatio() const;

    static ChassisLayout of(ChassisFamily family, int fanCount);
    static ChassisLayout laptop(int fanCount);
    static ChassisLayout imacChin(int fanCount);
    static ChassisLayout neutral(int fanCount);
    static const ChassisLayout& miniSection();
    static const ChassisLayout& studioSection();

    // A copy with only the first n seats (none for n <= 0).
    ChassisLayout trimmed(int n) const;
    // The stretch of an edge used as intake (true) or exhaust (false): the layout's span for that side when
    // it has one, else the whole edge (0...0 for `intoPage`).
    Span span(ChassisEdge edge, bool intake) const;
    // Seat indices by depth ascending, ties by index.
    std::vector<int> seatsBackToFront() const;
    // Whether air enters and leaves at different places: different edges, or disjoint stretches of one.
    bool breathesInTwoPlaces() const;
};

std::string_view toString(ChassisLayout::SeatStyle style);
std::optional<ChassisLayout::SeatStyle> parseSeatStyle(std::string_view raw);

} // namespace norlo
