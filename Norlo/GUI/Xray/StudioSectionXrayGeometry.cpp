/*
 * Supplies the coordinates, air lanes and glow strengths from which the section drawing is built.
 * Fixed tables and rectangles describe the machine, and small functions without state derive the
 * repeated details from them: lanes, chevrons, holes and fins. Only the base span, its chevrons
 * and the fades depend on the layout passed in; the rest stays put whatever the layout says.
 */
#include "Norlo/GUI/Xray/StudioSectionXrayGeometry.h"

#include <algorithm>
#include <cmath>

#include "Norlo/GUI/Xray/XrayParts.h"

namespace norlo {

namespace {

// b while the temperature is at most 45 °C (or not a number), rising by a over the next 45 degrees.
double ramped(double celsius, double a, double b) {
    if (!(celsius >= 45)) {
        return b;
    }
    // The cap holds the glow at b + a from 90 °C upward. With a = 0.36 and b = 0.3, 67.5 °C gives
    // 0.48 and 90 °C or more gives 0.66.
    return b + a * std::min(1.0, (celsius - 45) / 45);
}

} // namespace

const XrayCase::Shell& StudioSectionXrayGeometry::shell() {
    static const XrayCase::Shell shell{
        .rect = {24, 14, 952, 356}, .corner = 30, .plinthDepth = 26, .plinthInset = 30, .plinthTaper = 13};
    return shell;
}

const std::array<StudioSectionXrayGeometry::Lane, 5>& StudioSectionXrayGeometry::nearLanes() {
    static const std::array<Lane, 5> lanes{{{104, 214, 236, 512, 296},
                                            {126, 236, 224, 512, 268},
                                            {148, 258, 210, 512, 240},
                                            {170, 280, 196, 512, 214},
                                            {192, 302, 182, 512, 190}}};
    return lanes;
}

// The far lanes rise 8 units to the right of the near ones, so the two sets interleave at the
// base. They leave at y 66 to 162, above the near set's 190 to 296, and both stay within the
// height of the rear wall's grid.
const std::array<StudioSectionXrayGeometry::Lane, 5>& StudioSectionXrayGeometry::farLanes() {
    static const std::array<Lane, 5> lanes{{{112, 288, 160, 588, 162},
                                            {134, 310, 146, 588, 138},
                                            {156, 332, 130, 588, 112},
                                            {178, 354, 114, 588, 88},
                                            {200, 376, 100, 588, 66}}};
    return lanes;
}

// Four joined curves. The first near lane runs from (104, 450) by (110, 330), (214, 236) and (512,
// 236) to (1000, 296), and its last control point shares the end's height, so the air leaves
// level.
XrayPath StudioSectionXrayGeometry::lanePath(const Lane& lane) {
    const double e = lane.entryX, i = lane.intoX, w = lane.wheelY, r = lane.rimX, o = lane.outY;
    XrayPath p;
    p.moveTo({e, baseY});
    // Straight up out of the base, into the rotor, across it to the rim, through the sink to the edge.
    p.cubicTo({e, 418}, {e - 4, 366}, {e + 6, 330});
    p.cubicTo({e + 10, 272}, {i - 96, w + 24}, {i, w});
    p.cubicTo({i + 70, w - 8}, {r - 70, w + 4}, {r, w});
    p.cubicTo({r + 86, w}, {sinkRect.right(), o}, {ChassisLayout::canvasWidth, o});
    return p;
}

std::vector<XrayPath> StudioSectionXrayGeometry::lanes(int seat) {
    const auto& table = seat == 0 ? nearLanes() : farLanes();
    std::vector<XrayPath> paths;
    paths.reserve(table.size());
    for (const Lane& lane : table) {
        paths.push_back(lanePath(lane));
    }
    return paths;
}

std::vector<XrayFade> StudioSectionXrayGeometry::fades(const ChassisLayout& layout) {
    return {XrayFade::edge(ChassisEdge::trailing, layout, 96, 14),
            XrayFade::edge(ChassisEdge::bottom, layout, 68, 8, layout.intakeSpan)};
}

ChassisLayout::Span StudioSectionXrayGeometry::baseSpan(const ChassisLayout& layout) {
    return layout.intakeSpan.value_or(ChassisLayout::Span{0, layout.width});
}

// The limits lie 46 and 40 inside the span, which leaves room for the arms that drawBaseRing()
// extends 13 to each side.
std::vector<double> StudioSectionXrayGeometry::chevrons(const ChassisLayout& layout) {
    const auto span = baseSpan(layout);
    return XrayParts::steps(span.lower + 46, span.upper - 40, 122);
}

std::vector<QRectF> StudioSectionXrayGeometry::perforations() {
    std::vector<QRectF> dots;
    int row = 0;
    for (double y = rearGrid.top() + 7; y <= rearGrid.bottom() - 7; y += 13, ++row) {
        // Odd rows shift by half the spacing of 14 to stagger the holes: even rows hold four, from
        // x 910, and odd rows three, from 917. The x and y are each dot's top left corner, not its
        // centre.
        for (double x = rearGrid.left() + 8 + (row % 2 == 1 ? 7 : 0); x <= rearGrid.right() - 8; x += 14) {
            dots.emplace_back(x, y, 5, 5);
        }
    }
    return dots;
}

std::vector<double> StudioSectionXrayGeometry::fins() {
    return XrayParts::steps(sinkRect.left() + 8, sinkRect.right() - 8, 8);
}

// Expects the sink's temperature, not the die's: a die at 60 °C means 71.2 °C here and a glow of
// about 0.45.
double StudioSectionXrayGeometry::sinkGlow(double sinkCelsius) {
    return ramped(sinkCelsius, 0.32, 0.26);
}

double StudioSectionXrayGeometry::dieGlow(double socCelsius) {
    return ramped(socCelsius, 0.36, 0.3);
}

} // namespace norlo
