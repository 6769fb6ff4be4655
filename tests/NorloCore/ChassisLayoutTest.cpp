/*
 * Pins down the geometry of each chassis family: canvas size, fan seats, and the edges and
 * stretches where air enters and leaves. The first tests compare exact values, then bounds and
 * overlap are checked over ranges of fan counts, along with degenerate input. The last part turns
 * layouts into an SVG drawing, writes it to the build directory and reads it back to check it. Its
 * helpers build text from the inside out: numbers and colours, then edges, then a whole layout,
 * then a page of panels.
 */
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "NorloCore/ChassisLayout.h"
#include "NorloCore/PassiveLanes.h"
#include "NorloCore/XrayRamp.h"

using namespace norlo;

namespace {

using enum ChassisFamily;
using Edge = ChassisEdge;
using Seat = ChassisLayout::Seat;
using Span = ChassisLayout::Span;
using Style = ChassisLayout::SeatStyle;

// The fixed families clamp the fan count to the seats they have: laptop with 3 fans gets 2 seats,
// and with -4 gets none. Neutral has no such small limit and seats all 3. Edges, stretches and
// vent do not depend on the count, so they hold even with no seats.
TEST(ChassisLayoutTest, FamiliesByFanCount) {
    struct Case {
        ChassisFamily family;
        int fans;
        double height;
        size_t seats;
        Edge intake, exhaust;
        std::optional<Span> intakeSpan, exhaustSpan;
        std::optional<ChassisLayout::P> vent;
    } cases[] = {
        {laptop, 2, 630, 2, Edge::leading, Edge::top, {}, {}, {}},
        {laptop, 3, 630, 2, Edge::leading, Edge::top, {}, {}, {}},
        {laptop, 1, 630, 1, Edge::leading, Edge::top, {}, {}, {}},
        {laptop, 0, 630, 0, Edge::leading, Edge::top, {}, {}, {}},
        {laptop, -4, 630, 0, Edge::leading, Edge::top, {}, {}, {}},
        {imacChin, 2, 300, 2, Edge::bottom, Edge::intoPage, {}, {}, ChassisLayout::P{500, 116}},
        {imacChin, 5, 300, 2, Edge::bottom, Edge::intoPage, {}, {}, ChassisLayout::P{500, 116}},
        {imacChin, 1, 300, 1, Edge::bottom, Edge::intoPage, {}, {}, ChassisLayout::P{500, 116}},
        {imacChin, 0, 300, 0, Edge::bottom, Edge::intoPage, {}, {}, ChassisLayout::P{500, 116}},
        {miniSection, 1, 420, 1, Edge::bottom, Edge::bottom, Span{90, 600}, Span{800, 956}, {}},
        {miniSection, 3, 420, 1, Edge::bottom, Edge::bottom, Span{90, 600}, Span{800, 956}, {}},
        {miniSection, 0, 420, 0, Edge::bottom, Edge::bottom, Span{90, 600}, Span{800, 956}, {}},
        {studioSection, 2, 480, 2, Edge::bottom, Edge::trailing, Span{90, 360}, {}, {}},
        {studioSection, 1, 480, 1, Edge::bottom, Edge::trailing, Span{90, 360}, {}, {}},
        {studioSection, -1, 480, 0, Edge::bottom, Edge::trailing, Span{90, 360}, {}, {}},
        {neutral, 3, 520, 3, Edge::bottom, Edge::top, {}, {}, {}},
        {neutral, 0, 520, 0, Edge::bottom, Edge::top, {}, {}, {}},
        {neutral, -2, 520, 0, Edge::bottom, Edge::top, {}, {}, {}},
    };
    for (const auto& c : cases) {
        ChassisLayout l = ChassisLayout::of(c.family, c.fans);
        SCOPED_TRACE(std::string(toString(c.family)) + " with " + std::to_string(c.fans));
        EXPECT_EQ(l.family, c.family);
        EXPECT_EQ(l.width, 1000);
        EXPECT_EQ(l.height, c.height);
        // The width is the same 1000 units for each family, so the height alone sets the shape:
        // 1000 / 630 is about 1.59 for a laptop.
        EXPECT_DOUBLE_EQ(l.aspectRatio(), 1000 / c.height);
        EXPECT_EQ(l.seats.size(), c.seats);
        EXPECT_EQ(l.intake, c.intake);
        EXPECT_EQ(l.exhaust, c.exhaust);
        EXPECT_EQ(l.intakeSpan, c.intakeSpan);
        EXPECT_EQ(l.exhaustSpan, c.exhaustSpan);
        EXPECT_EQ(l.vent, c.vent);
        // Holds for each row, either because the two edges differ or, for miniSection, because 90
        // to 600 and 800 to 956 on the shared bottom edge do not meet.
        EXPECT_TRUE(l.breathesInTwoPlaces());
    }
}

// The fifth value of a seat divides its width to give its height, and the last orders seats by
// depth, lower being further back. A disc uses 1 and so stays round.
TEST(ChassisLayoutTest, FixedSeats) {
    const Seat laptop0{{252, 252}, 112, false, Style::disc, 1, 0};
    const Seat laptop1{{748, 252}, 112, true, Style::disc, 1, 0};
    const Seat chinLeft{{218, 190}, 52, false, Style::disc, 1, 0};
    const Seat chinRight{{800, 190}, 52, true, Style::disc, 1, 0};
    const Seat mini{{567, 272}, 276, false, Style::cutRotor, 5.2, 0};
    const Seat studio0{{340, 205}, 175, false, Style::cutRotor, 4.2, 1};
    const Seat studio1{{415, 130}, 175, true, Style::cutRotor, 4.2, 0};
    struct Case {
        ChassisFamily family;
        int fans;
        std::vector<Seat> seats;
    } cases[] = {
        {laptop, 2, {laptop0, laptop1}},
        {laptop, 1, {laptop0}},
        {imacChin, 2, {chinLeft, chinRight}},
        {imacChin, 1, {chinRight}}, // one fan keeps the right seat
        {miniSection, 1, {mini}},
        {studioSection, 2, {studio0, studio1}},
        {studioSection, 1, {studio0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ChassisLayout::of(c.family, c.fans).seats, c.seats) << toString(c.family) << " " << c.fans;
    }
    // Seat 0 has depth 1 and seat 1 has depth 0, so seat 1 is drawn first and seat 0 covers it
    // where they overlap. Equal depths, as on the laptop, keep index order.
    EXPECT_EQ(ChassisLayout::studioSection().seatsBackToFront(), (std::vector<int>{1, 0}));
    EXPECT_EQ(ChassisLayout::laptop(2).seatsBackToFront(), (std::vector<int>{0, 1}));
    // The width is twice the radius, 2 * 276 = 552, and the cut rotor is flattened by 5.2 to a
    // height of about 106.15.
    EXPECT_DOUBLE_EQ(mini.height(), 552 / 5.2);
    EXPECT_EQ(mini.width(), 552);
}

// The expected radius is 440 / fans - 18, capped at 132: 4 fans give 110 - 18 = 92, while 2 would
// give 202 and get 132. The outer centres lie 60 units plus one radius from the sides, so for 4
// fans they are at 152 and 848, with the others evenly spaced 232 apart. A single fan sits in the
// middle.
TEST(ChassisLayoutTest, NeutralRow) {
    struct Case {
        int fans;
        double radius;
        std::vector<double> xs;
    } cases[] = {
        {1, 132, {500}},
        {2, 132, {192, 808}},
        {4, 92, {152, 384, 616, 848}},
        {3, 440.0 / 3 - 18, {440.0 / 3 + 42, 500, 1000 - (440.0 / 3 + 42)}},
    };
    for (const auto& c : cases) {
        auto seats = ChassisLayout::neutral(c.fans).seats;
        // Must stop the test on a mismatch, because the loop indexes both lists by the same
        // position.
        ASSERT_EQ(seats.size(), c.xs.size());
        for (size_t i = 0; i < seats.size(); ++i) {
            EXPECT_NEAR(seats[i].center.x, c.xs[i], 1e-9) << c.fans << "/" << i;
            EXPECT_EQ(seats[i].center.y, 236);
            EXPECT_NEAR(seats[i].radius, c.radius, 1e-9);
            // Neighbours turn in opposite directions, starting clockwise at the left.
            EXPECT_EQ(seats[i].clockwise, i % 2 == 0);
            EXPECT_EQ(seats[i].style, Style::disc);
        }
    }
}

// Every seat's outline stays on the canvas, and the neutral row's fans never overlap.
TEST(ChassisLayoutTest, SeatsStayOnTheCanvas) {
    for (ChassisFamily f : ChassisFamilies::allCases) {
        // 24 is the largest neutral row whose radius is still positive. For the other families, 4
        // goes past their one or two seats, so the clamped layouts are covered too.
        for (int fans = 0; fans <= (f == neutral ? 24 : 4); ++fans) {
            ChassisLayout l = ChassisLayout::of(f, fans);
            for (size_t i = 0; i < l.seats.size(); ++i) {
                const Seat& s = l.seats[i];
                SCOPED_TRACE(std::string(toString(f)) + " " + std::to_string(fans) + "/" + std::to_string(i));
                EXPECT_GE(s.center.x - s.width() / 2, 0);
                EXPECT_LE(s.center.x + s.width() / 2, l.width);
                EXPECT_GE(s.center.y - s.height() / 2, 0);
                EXPECT_LE(s.center.y + s.height() / 2, l.height);
                // The discs in a neutral row share one radius, so centres more than two radii
                // apart mean a gap. With 4 fans that is 232 against 184.
                if (f == neutral && i > 0) {
                    EXPECT_GT(s.center.x - l.seats[i - 1].center.x, 2 * s.radius);
                }
            }
        }
    }
}

TEST(ChassisLayoutTest, LongNeutralRowKeepsSaneGeometry) {
    // From 25 fans on, the row formula alone would give a negative radius.
    for (int fans : {25, 40, 255}) {
        auto seats = ChassisLayout::neutral(fans).seats;
        ASSERT_EQ(seats.size(), size_t(fans));
        for (const Seat& s : seats) {
            // At 25 fans the formula gives 17.6 - 18 = -0.4, which is held at 0. The centres then
            // spread from 60 to 940 with no radius added to the side margin.
            EXPECT_EQ(s.radius, 0) << fans;
            EXPECT_TRUE(std::isfinite(s.center.x) && s.center.x >= 60 && s.center.x <= 940) << fans;
        }
        EXPECT_EQ(seats.front().center.x, 60);
        EXPECT_EQ(seats.back().center.x, 940);
    }
    // The other side of the limit: 440 / 24 - 18 is about 0.33, still a positive radius.
    EXPECT_GT(ChassisLayout::neutral(24).seats[0].radius, 0);
}

// Without a stretch of its own, an edge counts at full length: the width for top and bottom, the
// height for leading and trailing. Air going into the page has no edge to measure, so its span is
// 0 to 0.
TEST(ChassisLayoutTest, SpansAndBreathing) {
    ChassisLayout chin = ChassisLayout::imacChin(2);
    EXPECT_EQ(chin.span(Edge::intoPage, false), (Span{0, 0}));
    EXPECT_EQ(chin.span(Edge::bottom, true), (Span{0, 1000}));
    EXPECT_EQ(ChassisLayout::laptop(2).span(Edge::leading, true), (Span{0, 630}));
    EXPECT_EQ(ChassisLayout::studioSection().span(Edge::trailing, false), (Span{0, 480}));
    EXPECT_EQ(ChassisLayout::studioSection().span(Edge::bottom, true), (Span{90, 360}));
    // The layout's own span wins whatever edge is asked about.
    EXPECT_EQ(ChassisLayout::miniSection().span(Edge::top, false), (Span{800, 956}));

    // One edge: two places only when the stretches are disjoint; touching counts as overlapping.
    struct Case {
        std::optional<Span> in, out;
        bool twoPlaces;
    } cases[] = {
        {Span{90, 600}, Span{800, 956}, true},  {Span{800, 956}, Span{90, 600}, true},
        {Span{90, 600}, Span{600, 956}, false}, {Span{90, 600}, Span{200, 300}, false},
        {std::nullopt, Span{800, 956}, false},  {std::nullopt, std::nullopt, false},
    };
    for (const auto& c : cases) {
        // Both sides are on the bottom edge, so the answer rests on the stretches alone. An unset
        // stretch stands for the whole edge and therefore meets any stretch on the other side.
        ChassisLayout l{.family = neutral,
                        .height = 400,
                        .seats = {},
                        .intake = Edge::bottom,
                        .exhaust = Edge::bottom,
                        .intakeSpan = c.in,
                        .exhaustSpan = c.out,
                        .vent = {}};
        EXPECT_EQ(l.breathesInTwoPlaces(), c.twoPlaces);
    }
}

TEST(ChassisLayoutTest, DegenerateValuesStayFinite) {
    Seat flat{{0, 0}, 10, false, Style::cutRotor, 0, 0};
    // The divisor is held to at least 0.01, so a seat with 0 gets a height of 20 / 0.01 = 2000
    // rather than infinity.
    EXPECT_DOUBLE_EQ(flat.height(), 20 / 0.01);
    ChassisLayout empty{
        .family = neutral, .height = 0, .seats = {}, .intakeSpan = {}, .exhaustSpan = {}, .vent = {}};
    // A canvas without height reports 0 instead of dividing by it.
    EXPECT_EQ(empty.aspectRatio(), 0);
    EXPECT_EQ(ChassisLayout::laptop(2).trimmed(0).seats.size(), 0u);
    EXPECT_EQ(ChassisLayout::laptop(2).trimmed(-3).seats.size(), 0u);
    // Trimming can only remove seats: asking for more than there are returns an equal layout, and
    // a negative count acts like 0.
    EXPECT_EQ(ChassisLayout::laptop(2).trimmed(9), ChassisLayout::laptop(2));
    EXPECT_EQ(parseChassisEdge("intoPage"), Edge::intoPage);
    EXPECT_EQ(parseChassisEdge("Top"), std::nullopt);
    EXPECT_EQ(parseSeatStyle(toString(Style::cutRotor)), Style::cutRotor);
}

// ---- A drawing of every family, for a person to look at: build/chassis-layouts.svg ----

std::string num(double v) {
    // Rounds to two decimals to keep the drawing short, so 293.333 becomes 293.33. std::to_chars
    // ignores the locale and always writes a point, whereas a decimal comma would break SVG
    // coordinates. It writes non-finite values as "nan" or "inf", which the drawing test searches
    // for.
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, std::round(v * 100) / 100);
    return ec == std::errc() ? std::string(buf, end) : "0";
}

std::string hexColor(const RGB& c) {
    static const char* digits = "0123456789abcdef";
    std::string out = "#";
    for (double ch : {c.r, c.g, c.b}) {
        // Clamping keeps v within 0 to 255, so both digit indexes stay within 0 to 15. For
        // example, 0.5 gives 127.5, rounds to 128 and becomes "80".
        int v = int(std::lround(std::clamp(ch, 0.0, 1.0) * 255));
        out += digits[v / 16];
        out += digits[v % 16];
    }
    return out;
}

// The stretch of an edge as a line in drawing units.
std::string edgeLine(const ChassisLayout& l, Edge edge, bool intake) {
    Span s = l.span(edge, intake);
    const char* colour = intake ? "#2e9bd6" : "#d9584a";
    // Ends with the closing "/>", so whatever it is appended to becomes a complete element and
    // must not be closed again.
    std::string stroke = std::string(" stroke='") + colour + "' stroke-width='14' stroke-linecap='round'/>";
    switch (edge) {
    case Edge::top:
        return "<line x1='" + num(s.lower) + "' y1='0' x2='" + num(s.upper) + "' y2='0'" + stroke;
    case Edge::bottom:
        return "<line x1='" + num(s.lower) + "' y1='" + num(l.height) + "' x2='" + num(s.upper) + "' y2='" +
               num(l.height) + "'" + stroke;
    case Edge::leading:
        return "<line x1='0' y1='" + num(s.lower) + "' x2='0' y2='" + num(s.upper) + "'" + stroke;
    case Edge::trailing:
        return "<line x1='" + num(l.width) + "' y1='" + num(s.lower) + "' x2='" + num(l.width) + "' y2='" +
               num(s.upper) + "'" + stroke;
    // There is no stretch to draw, so a ring with a dot marks the middle of the canvas. The ring's
    // tag is closed by the stroke text before the dot's begins.
    case Edge::intoPage:
        return "<circle cx='" + num(l.width / 2) + "' cy='" + num(l.height / 2) + "' r='22' fill='none'" +
               stroke + "<circle cx='" + num(l.width / 2) + "' cy='" + num(l.height / 2) + "' r='5' fill='" +
               colour + "'/>";
    }
    // Reached only by a value outside the enumerators, and draws nothing for it.
    return {};
}

// Returns a fragment in layout units with the origin at the top left, and leaves placing and
// scaling to the caller. SVG paints in document order, so the order of the appends decides what
// covers what: the canvas first, then lanes, edges, vent and seats. The title sits at a negative
// y, above the canvas, so the caller must leave room there.
std::string drawLayout(const ChassisLayout& l, const std::string& title, bool lanes) {
    std::string svg = "<rect width='" + num(l.width) + "' height='" + num(l.height) +
                      "' fill='#14181d' stroke='#8a96a3' stroke-width='3'/>\n";
    svg += "<text x='0' y='-18' fill='#dfe6ee' font-size='34' font-family='monospace'>" + title + "</text>\n";
    if (lanes) {
        for (const auto& lane : PassiveLanes::lanes()) {
            std::string d = "M" + num(lane.points[0].x) + "," + num(lane.points[0].y);
            // Each pair of control points bends the curve on its way to the next point, so a lane
            // needs one more point than it has control pairs.
            for (size_t k = 0; k < lane.controls.size(); ++k) {
                const auto& c = lane.controls[k];
                d += " C" + num(c.c1.x) + "," + num(c.c1.y) + " " + num(c.c2.x) + "," + num(c.c2.y) + " " +
                     num(lane.points[k + 1].x) + "," + num(lane.points[k + 1].y);
            }
            svg += "<path d='" + d + "' fill='none' stroke='" + (lane.warm ? "#e4b363" : "#7fb8ce") +
                   "' stroke-width='" + num(lane.width * 2) + "' stroke-opacity='" + num(lane.opacity) +
                   "' stroke-dasharray='" + num(lane.dash[0]) + " " + num(lane.dash[1]) + "'/>\n";
        }
    }
    svg += edgeLine(l, l.intake, true) + "\n" + edgeLine(l, l.exhaust, false) + "\n";
    if (l.vent) {
        svg += "<rect x='" + num(l.vent->x - 60) + "' y='" + num(l.vent->y - 8) +
               "' width='120' height='16' rx='8' fill='#5c6670'/>\n";
    }
    // Painting in this order lets nearer seats cover those behind them. The index still names the
    // original seat, so colour and label do not depend on the drawing order.
    for (int i : l.seatsBackToFront()) {
        const Seat& s = l.seats[size_t(i)];
        // Steps along the ramp by index (40, 55, 70 and so on) so that neighbouring seats can be
        // told apart.
        RGB fill = XrayRamp::color(40 + 15.0 * i);
        svg += "<ellipse cx='" + num(s.center.x) + "' cy='" + num(s.center.y) + "' rx='" +
               num(s.width() / 2) + "' ry='" + num(s.height() / 2) + "' fill='" + hexColor(fill) +
               "' fill-opacity='0.55' stroke='#dfe6ee' stroke-width='3'/>\n";
        // Small seats get smaller labels: with 8 neutral fans the radius is 37 and the font 16.65,
        // while a laptop's radius of 112 reaches the cap of 34. SVG places text by its baseline,
        // so a third of the font size is added below to centre it roughly.
        double font = std::min(34.0, s.radius * 0.45);
        svg += "<text x='" + num(s.center.x) + "' y='" + num(s.center.y + font / 3) +
               "' text-anchor='middle' fill='#ffffff' font-size='" + num(font) +
               "' font-family='monospace'>" + std::to_string(i) + (s.clockwise ? " cw" : " ccw") +
               "</text>\n";
    }
    return svg;
}

TEST(ChassisLayoutTest, WritesDrawingOfEveryFamily) {
    struct Panel {
        ChassisLayout layout;
        std::string title;
        bool lanes;
    };
    // Each family needs at least one panel whose title starts with its name and a comma, because
    // the check at the end looks for that text.
    const std::vector<Panel> panels = {
        {ChassisLayout::of(laptop, 2), "laptop, 2 fans", false},
        {ChassisLayout::of(laptop, 0), "laptop, no fans (passive lanes)", true},
        {ChassisLayout::of(imacChin, 2), "imacChin, 2 fans", false},
        {ChassisLayout::of(imacChin, 1), "imacChin, 1 fan", false},
        {ChassisLayout::of(miniSection, 1), "miniSection, 1 fan", false},
        {ChassisLayout::of(studioSection, 2), "studioSection, 2 fans", false},
        {ChassisLayout::of(neutral, 3), "neutral, 3 fans", false},
        {ChassisLayout::of(neutral, 8), "neutral, 8 fans", false},
    };
    const double scale = 0.45, margin = 40, titleRoom = 60;
    std::string body;
    double y = margin;
    size_t ellipses = 0;
    // Lays the panels out two to a row. The inner bound keeps an odd number of panels from reading
    // past the end.
    for (size_t i = 0; i < panels.size(); i += 2) {
        double rowHeight = 0;
        for (size_t j = i; j < std::min(i + 2, panels.size()); ++j) {
            const auto& p = panels[j];
            // The first column starts at 40 and the second at 40 + 450 + 40 = 530.
            double x = margin + double(j - i) * (1000 * scale + margin);
            body += "<g transform='translate(" + num(x) + "," + num(y + titleRoom) + ") scale(" + num(scale) +
                    ")'>\n" + drawLayout(p.layout, p.title, p.lanes) + "</g>\n";
            ellipses += p.layout.seats.size();
            // The taller panel sets the row's height: 480 * 0.45 = 216 for studioSection beside
            // miniSection's 189.
            rowHeight = std::max(rowHeight, p.layout.height * scale);
        }
        y += titleRoom + rowHeight;
    }
    // Two scaled canvases and three margins: 900 + 120 = 1020.
    double width = 2 * 1000 * scale + 3 * margin;
    double height = y + margin;
    std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' width='" + num(width) + "' height='" +
                      num(height) + "' viewBox='0 0 " + num(width) + " " + num(height) + "'>\n<rect width='" +
                      num(width) + "' height='" + num(height) + "' fill='#0b0e12'/>\n" + body + "</svg>\n";

    const std::filesystem::path path = std::filesystem::path(NORLO_BINARY_DIR) / "chassis-layouts.svg";
    // Written under a temporary name in the same directory and then renamed, so a viewer does not
    // find a half-written drawing under the final name.
    const std::filesystem::path partial = path.string() + ".part";
    {
        // The enclosing block destroys the stream, which flushes and closes the file before the
        // rename.
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        out << svg;
        ASSERT_TRUE(out.good()) << partial;
    }
    std::filesystem::rename(partial, path);

    std::ifstream in(path, std::ios::binary);
    std::string back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(back, svg);
    size_t found = 0;
    // drawLayout writes one ellipse per seat and uses that element for nothing else, so the count
    // must equal the seats added up while the panels were laid out. Starting again at pos + 1
    // keeps the same match from being found twice.
    for (auto pos = back.find("<ellipse"); pos != std::string::npos; pos = back.find("<ellipse", pos + 1)) {
        ++found;
    }
    EXPECT_EQ(found, ellipses);
    // A non-finite coordinate would appear in the text as one of these words, so panel titles must
    // not contain them.
    EXPECT_EQ(back.find("nan"), std::string::npos);
    EXPECT_EQ(back.find("inf"), std::string::npos);
    for (ChassisFamily f : ChassisFamilies::allCases) {
        EXPECT_NE(back.find(std::string(toString(f)) + ","), std::string::npos) << toString(f);
    }
}

} // namespace
