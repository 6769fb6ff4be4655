/*
 * Builds the laptop's air lanes as fixed geometry and draws them at the phases of a motion frame.
 * With fans, a table of five rows becomes a left set and its mirror image, which are grouped with
 * each fan's phase and handed to XrayLanes with the edge fades. Without fans, the passive lanes
 * are stroked here instead, as a blurred glow and then sharp dashes. The geometry is built on
 * first use and kept, so a frame changes only phases and colours.
 */
#include "Norlo/GUI/Xray/LaptopLanes.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <QPainter>
#include <QPainterPath>

#include "Norlo/GUI/Kit/Blur.h"

namespace norlo {

namespace {

// A lane's shape on the left seat: entry height, start angle, sweep, start and end radius, and the
// x it leaves at. makeSet derives the right seat's values from these.
struct LaneRow {
    double ey;
    double a0Left;
    double sweep;
    double r0;
    double r1;
    double exitLeft;
};

// From the innermost lane outwards. Each radius band is 10 wide with a gap of 8 to the next (30 to
// 40, then 48 to 58), so the spirals do not cross; the last ends at 112, the seat's radius.
constexpr std::array<LaneRow, LaptopLanes::laneCount> rows = {{
    {372, 142, 500, 30, 40, 342},
    {344, 158, 484, 48, 58, 300},
    {312, 174, 466, 66, 76, 258},
    {284, 190, 448, 84, 94, 216},
    {258, 206, 430, 102, 112, 174},
}};

std::vector<XrayPath> makeSet(bool left) {
    std::vector<XrayPath> set;
    for (const auto& r : rows) {
        // The right set mirrors the left about x = 500: 252 becomes 748, an exit at 342 becomes
        // 658, a start angle of 142 becomes 38, and the turning direction flips.
        set.push_back(
            XrayPath::polyline(left ? LaptopLanes::lanePoints(252, 252, 34, r.ey, false, r.a0Left, r.sweep,
                                                              r.r0, r.r1, r.exitLeft)
                                    : LaptopLanes::lanePoints(748, 252, 966, r.ey, true, 180 - r.a0Left,
                                                              r.sweep, r.r0, r.r1, 1000 - r.exitLeft)));
    }
    return set;
}

struct PassivePath {
    QPainterPath path;
    PassiveLanes::Lane lane;
};

const std::vector<PassivePath>& passivePaths() {
    static const std::vector<PassivePath> paths = [] {
        std::vector<PassivePath> out;
        for (const auto& lane : PassiveLanes::lanes()) {
            QPainterPath path;
            if (!lane.points.empty()) {
                path.moveTo(lane.points[0].x, lane.points[0].y);
            }
            // One curve joins each two neighbouring points, so the shorter list sets the count.
            // The empty case is tested first because size() - 1 would wrap round to a huge number.
            const std::size_t segments =
                std::min(lane.controls.size(), lane.points.empty() ? 0 : lane.points.size() - 1);
            for (std::size_t k = 0; k < segments; ++k) {
                const auto& c = lane.controls[k];
                const auto& to = lane.points[k + 1];
                path.cubicTo(QPointF(c.c1.x, c.c1.y), QPointF(c.c2.x, c.c2.y), QPointF(to.x, to.y));
            }
            out.push_back({path, lane});
        }
        return out;
    }();
    return paths;
}

} // namespace

std::vector<QPointF> LaptopLanes::lanePoints(double cx, double cy, double ex, double ey, bool cw, double a0,
                                             double sweep, double r0, double r1, double exitX) {
    const auto spiral = XrayLanes::spiral({cx, cy}, cw, a0, sweep, r0, r1);
    const QPointF first = spiral.front();
    const QPointF last = spiral.back();
    // The spiral's directions at its two ends. The control points beside the joins lie along them,
    // so the curves run into and out of the spiral without a kink.
    const QPointF d = unitVector(spiral[0], spiral[1]);
    const QPointF e = unitVector(spiral[XrayLanes::spiralPoints - 2], last);
    const QPointF entry(ex, ey);
    std::vector<QPointF> out;
    out.reserve(laneLength);
    out.push_back(entry);
    appendCubicSamples(out, entry, QPointF(ex < cx ? ex + 130 : ex - 130, ey), first - 96 * d, first, 44);
    out.insert(out.end(), spiral.begin(), spiral.end());
    // The second control point shares the end's x, so the lane arrives at the hinge vertically. It
    // lies at y = 150 or higher up, and at least 70 above the spiral's end: an end at y = 200 puts
    // it at 130.
    appendCubicSamples(out, last, last + 54 * e, QPointF(exitX, std::min(last.y() - 70, 150.0)),
                       QPointF(exitX, 44), 48);
    return out;
}

const std::vector<XrayPath>& LaptopLanes::leftLanes() {
    static const std::vector<XrayPath> set = makeSet(true);
    return set;
}

const std::vector<XrayPath>& LaptopLanes::rightLanes() {
    static const std::vector<XrayPath> set = makeSet(false);
    return set;
}

XrayLaneShading LaptopLanes::shading(bool left, const XrayInk& ink) {
    return left ? XrayLaneShading{{34, 330}, {300, 30}, XrayLanes::stops(ink)}
                : XrayLaneShading{{966, 330}, {700, 30}, XrayLanes::stops(ink)};
}

XrayFade LaptopLanes::topFade() {
    return {QRectF(0, 0, 1000, 140), {0, 22}, {0, 140}};
}

std::vector<XrayFade> LaptopLanes::fades() {
    // The side bands mirror each other about x = 500: a gradient from 20 to 98 on the left, from
    // 980 to 902 on the right.
    return {topFade(),
            {QRectF(0, 0, 100, 630), {20, 0}, {98, 0}},
            {QRectF(900, 0, 100, 630), {980, 0}, {902, 0}}};
}

std::vector<XrayLaneGroup> LaptopLanes::groups(int fanCount, const AirflowFrame& motion, const XrayInk& ink) {
    std::vector<XrayLaneGroup> out;
    if (fanCount >= 1) {
        out.push_back({leftLanes(), motion.left, shading(true, ink)});
    }
    // A third fan adds no group, as there are two seats.
    if (fanCount >= 2) {
        out.push_back({rightLanes(), motion.right, shading(false, ink)});
    }
    return out;
}

void LaptopLanes::draw(QPainter& p, int fanCount, const AirflowFrame& motion, const XrayInk& ink) {
    if (fanCount <= 0) {
        drawPassive(p, motion.flow, ink);
        return;
    }
    XrayLanes::draw(p, groups(fanCount, motion, ink), fades(), ink);
}

void LaptopLanes::drawPassive(QPainter& p, double phase, const XrayInk& ink) {
    const auto& paths = passivePaths();
    const QRectF bounds(0, 0, 1000, 630);
    auto colourOf = [&](const PassiveLanes::Lane& lane) {
        return lane.warm ? XrayInk::at(ink.warm, 0.55) : XrayInk::at(ink.laneMid, 0.45);
    };
    GlowLayer layer(p, bounds);
    QPainter& q = layer.painter();
    q.setBrush(Qt::NoBrush);
    // The glow strokes each lane 7 wide with the same dash and offset as the sharp stroke below,
    // so that both move together with the phase. The lane's own opacity and width are left to the
    // sharp stroke.
    GlowLayer::paint(
        q, 8, 0.5, bounds,
        [&](QPainter& glow) {
            glow.setBrush(Qt::NoBrush);
            for (const auto& entry : paths) {
                glow.setPen(
                    XrayLanes::dashedPen(colourOf(entry.lane), 7, entry.lane.dash, entry.lane.offset(phase)));
                glow.drawPath(entry.path);
            }
        },
        XrayLanes::glowBlurPerSample(ink.isLight));
    for (const auto& entry : paths) {
        QColor colour = colourOf(entry.lane);
        // The lane's opacity scales the alpha the colour already has: 0.55 at an opacity of 0.5
        // gives 0.275.
        colour.setAlphaF(static_cast<float>(colour.alphaF() * std::clamp(entry.lane.opacity, 0.0, 1.0)));
        // A pen of width 0 is cosmetic in Qt and would stay one pixel wide at any zoom, so such a
        // lane gets a width of 1.
        const double width = entry.lane.width > 0 ? entry.lane.width : 1;
        q.setPen(XrayLanes::dashedPen(colour, width, entry.lane.dash, entry.lane.offset(phase)));
        q.drawPath(entry.path);
    }
    // DestinationOut removes what is already painted in proportion to the fade's alpha, so this
    // comes after both the glow and the dashes. It is done on the layer, before finish, to leave
    // the drawing beneath the lanes whole.
    q.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    topFade().fill(q);
    layer.finish(1);
}

const XrayFlowField& LaptopLanes::flowField(int fanCount) {
    // The clamped count goes into both the layout and the name, so three fans ask for "laptop-2"
    // just as two do.
    const int n = std::clamp(fanCount, 0, 2);
    return XrayFlowField::make(ChassisLayout::laptop(n), "laptop-" + std::to_string(n),
                               [](int seat) { return lanes(seat); });
}

} // namespace norlo
