/*
 * Turns a seat in the chassis into lanes of air and paints them. `standard` picks a seat's entry,
 * exits and start angles, and `path` has `points` join an intake leg, a spiral and an exit leg
 * into one polyline. `shading` builds one gradient for the whole seat from the same entry and exit
 * points. `draw` takes such groups, lays the blurred glow down first, strokes each lane over it
 * and then erases the fades, all within one layer. Nothing is kept between calls but the constant
 * style table, so a frame depends only on its arguments and the phases in them.
 */
#include "Norlo/GUI/Xray/XrayLanes.h"
#include "Norlo/GUI/Kit/Angles.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <QPainter>
#include <QPen>

#include "Norlo/GUI/Kit/Blur.h"

namespace norlo {

namespace {

QPen solidPen(const QBrush& brush, double width) {
    QPen pen(brush, width, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    return pen;
}

// `std::clamp` needs its lower bound not above its upper one. A span whose `upper` lies below its
// `lower` therefore counts as the single point `lower`.
double clampTo(double v, ChassisLayout::Span span) {
    return std::clamp(v, span.lower, std::max(span.lower, span.upper));
}

} // namespace

QPointF toPoint(ChassisLayout::P p) {
    return {p.x, p.y};
}

// Dividing by the width keeps the pattern in canvas units: a dash of 30 and gap of 70 at width 8
// become 3.75 and 8.75. The round caps add half a width at each end, so that dash shows about 38
// long with a gap of 62. At width 0 the pen stays solid.
QPen XrayLanes::dashedPen(const QBrush& brush, double width, const std::array<double, 2>& dash,
                          double phase) {
    QPen pen(brush, width, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    // Qt reads dash lengths and offsets in pen widths.
    if (width > 0) {
        pen.setDashPattern({dash[0] / width, dash[1] / width});
        // The offset says how far into the pattern the path starts, so a growing phase moves the
        // dashes back towards the lane's first point.
        pen.setDashOffset(phase / width);
    }
    return pen;
}

// Angle and radius both change linearly with t, which runs from 0 to exactly 1 because it divides
// by one less than the number of points. With a0 = 200, a sweep of 500 and clockwise set, the
// angle goes from 200 to -300 and is -50 at the middle point, i = 65.
std::array<QPointF, XrayLanes::spiralPoints> XrayLanes::spiral(QPointF center, bool clockwise, double a0,
                                                               double sweep, double r0, double r1) {
    std::array<QPointF, spiralPoints> out{};
    const double s = clockwise ? -sweep : sweep;
    for (int i = 0; i < spiralPoints; ++i) {
        const double t = static_cast<double>(i) / (spiralPoints - 1);
        const double theta = (a0 + s * t) * degreesToRadians;
        const double rho = r0 + (r1 - r0) * t;
        out[static_cast<std::size_t>(i)] = {center.x() + rho * std::cos(theta),
                                            center.y() + rho * std::sin(theta)};
    }
    return out;
}

// The colour follows a pixel's place between `from` and `to`, not its distance along the lane, so
// a lane circling its seat passes back and forth through the colours.
QLinearGradient XrayLaneShading::gradient() const {
    QLinearGradient g(from, to);
    g.setStops(stops);
    return g;
}

// The rows are filled by position, so their order must match the fields of XrayLaneStyle. From the
// first row to the last the strokes widen and the speed falls. The main and core dashes have
// different periods (30 + 70 = 100 against 20 + 84 = 104 in the first row), so they shift against
// each other along a lane.
const std::array<XrayLaneStyle, 5>& XrayLanes::styles() {
    static const std::array<XrayLaneStyle, 5> table = {{
        {8, 4, 0.30, 12, 1.0, {30, 70}, {20, 84}, {4, 30}, 1.18},
        {10, 5, 0.34, 15, 1.2, {34, 76}, {24, 92}, {5, 34}, 1.08},
        {12, 5.6, 0.38, 18, 1.4, {38, 84}, {26, 98}, {4, 38}, 1.00},
        {13, 6.2, 0.42, 20, 1.6, {40, 90}, {28, 104}, {6, 42}, 0.93},
        {15, 7, 0.46, 23, 1.8, {44, 96}, {32, 112}, {5, 46}, 0.86},
    }};
    return table;
}

const XrayLaneStyle& XrayLanes::style(std::size_t position) {
    // The 4 is the table's last index. Further lanes share that row's widths and speed, though
    // their dashes still start apart, since dashPhase uses the position as given.
    return styles()[std::min<std::size_t>(position, 4)];
}

// The offset points from the edge into the canvas, with y growing downwards, so the lane leaves
// its entry at right angles to the edge.
QPointF XrayLanes::intakeControlOffset(ChassisEdge edge) {
    switch (edge) {
    case ChassisEdge::top:
        return {0, 130};
    case ChassisEdge::bottom:
        return {0, -130};
    case ChassisEdge::leading:
        return {130, 0};
    case ChassisEdge::trailing:
        return {-130, 0};
    case ChassisEdge::intoPage:
        return {0, -130};
    }
    return {};
}

// `points` adds a multiple of this to the exit to place the last control point inside the chassis,
// so that the lane is heading straight out when it reaches the edge.
QPointF XrayLanes::exhaustDirection(ChassisEdge edge) {
    switch (edge) {
    case ChassisEdge::top:
        return {0, 1};
    case ChassisEdge::bottom:
        return {0, -1};
    case ChassisEdge::leading:
        return {1, 0};
    case ChassisEdge::trailing:
        return {-1, 0};
    case ChassisEdge::intoPage:
        return {0, -1};
    }
    return {};
}

// The control points beside the spiral lie on the lines through its first two and its last two
// points, so the legs meet it without a kink. The point counts add up as 1 + 44 + 130 + 48 = 223,
// or 1 + 44 + 130 + 40 + 34 = 249 with `via`.
std::vector<QPointF> XrayLanes::points(QPointF center, QPointF entry, QPointF exit, ChassisEdge intake,
                                       ChassisEdge exhaust, bool clockwise, double a0, double sweep,
                                       double r0, double r1, std::optional<QPointF> via) {
    const auto spiral = XrayLanes::spiral(center, clockwise, a0, sweep, r0, r1);
    const QPointF p0 = spiral.front();
    const QPointF pEnd = spiral.back();
    const QPointF u0 = unitVector(spiral[0], spiral[1]);
    const QPointF u1 = unitVector(spiral[spiralPoints - 2], pEnd);

    std::vector<QPointF> out;
    out.reserve(via ? 249 : 223);
    out.push_back(entry);
    appendCubicSamples(out, entry, entry + intakeControlOffset(intake), p0 - 96 * u0, p0, intakeSamples);
    // The intake leg already ended on the spiral's first point; adding it again would leave a
    // segment of no length.
    out.insert(out.end(), spiral.begin() + 1, spiral.end());
    if (via) {
        const QPointF v = *via;
        // The lane crosses `via` horizontally, and `d` is the direction it is going. With the
        // spiral ending at x = 300 and `via` at x = 400, the control points lie at 304 and 478 at
        // the height of `via`, in line with it, so the two legs join smoothly.
        const double d = pEnd.x() <= v.x() ? 1 : -1;
        appendCubicSamples(out, pEnd, pEnd + 54 * u1, {v.x() - 96 * d, v.y()}, v, viaSamples);
        appendCubicSamples(out, v, {v.x() + 78 * d, v.y()}, exit + 74 * exhaustDirection(exhaust), exit,
                           viaExitSamples);
    } else {
        appendCubicSamples(out, pEnd, pEnd + 54 * u1, exit + 110 * exhaustDirection(exhaust), exit,
                           exitSamples);
    }
    return out;
}

XrayPath XrayLanes::path(QPointF center, QPointF entry, QPointF exit, ChassisEdge intake, ChassisEdge exhaust,
                         bool clockwise, double a0, double sweep, double r0, double r1,
                         std::optional<QPointF> via) {
    return XrayPath::polyline(
        points(center, entry, exit, intake, exhaust, clockwise, a0, sweep, r0, r1, via));
}

// The entry follows the seat along the intake edge but stays within the edge's span. On a side
// edge it first drops by 120: a seat at y = 200 with a span of 100 to 280 gives 320, held to 280.
// Air from the page has no edge, so the lane starts at the seat itself.
QPointF XrayLanes::entryPoint(const ChassisLayout& layout, QPointF seat) {
    const auto span = layout.span(layout.intake, true);
    switch (layout.intake) {
    case ChassisEdge::top:
        return {clampTo(seat.x(), span), entryInset};
    case ChassisEdge::bottom:
        return {clampTo(seat.x(), span), layout.height - entryInset};
    case ChassisEdge::leading:
        return {entryInset, clampTo(seat.y() + sideEntryDrop, span)};
    case ChassisEdge::trailing:
        return {layout.width - entryInset, clampTo(seat.y() + sideEntryDrop, span)};
    case ChassisEdge::intoPage:
        return seat;
    }
    return seat;
}

// The offset is added before the clamp, so lanes near an end of the span may share one exit. At a
// vent the spread shrinks to 0.3 of the offset (84 becomes 25.2) and is not clamped; without a
// vent the offset has no effect.
QPointF XrayLanes::exitPoint(const ChassisLayout& layout, QPointF seat, double offset) {
    const auto span = layout.span(layout.exhaust, false);
    switch (layout.exhaust) {
    case ChassisEdge::top:
        return {clampTo(seat.x() + offset, span), exitInset};
    case ChassisEdge::bottom:
        return {clampTo(seat.x() + offset, span), layout.height - exitInset};
    case ChassisEdge::leading:
        return {exitInset, clampTo(seat.y() + offset, span)};
    case ChassisEdge::trailing:
        return {layout.width - exitInset, clampTo(seat.y() + offset, span)};
    case ChassisEdge::intoPage:
        if (layout.vent) {
            return {layout.vent->x + 0.3 * offset, layout.vent->y};
        }
        return seat;
    }
    return seat;
}

// Sizes scale with the seat, `u` being 1 at a radius of 112. Lane i = 4 then enters 56 past the
// middle, exits 84 past it, sweeps 428 degrees and ends at radius 40 + 72 = 112, the seat's own.
// Lane i = 2 has no shift at either end.
std::vector<XrayPath> XrayLanes::standard(const ChassisLayout& layout, int seat) {
    if (seat < 0 || static_cast<std::size_t>(seat) >= layout.seats.size()) {
        return {};
    }
    const auto& s = layout.seats[static_cast<std::size_t>(seat)];
    const QPointF c = toPoint(s.center);
    const double u = s.radius / 112;
    const bool across = layout.intake == ChassisEdge::top || layout.intake == ChassisEdge::bottom;
    const QPointF entry = entryPoint(layout, c);
    double base = 0;
    // Degrees with y downwards, so -90 points to the top edge: the lanes start on the seat's side
    // facing the intake, mirrored about that direction by the sense of rotation.
    switch (layout.intake) {
    case ChassisEdge::top:
        base = s.clockwise ? -60 : -120;
        break;
    case ChassisEdge::bottom:
        base = s.clockwise ? 60 : 120;
        break;
    case ChassisEdge::leading:
        base = s.clockwise ? 200 : 142;
        break;
    case ChassisEdge::trailing:
        base = s.clockwise ? 38 : -20;
        break;
    case ChassisEdge::intoPage:
        base = s.clockwise ? 60 : 120;
        break;
    }
    std::vector<XrayPath> lanes;
    lanes.reserve(standardCount);
    for (int i = 0; i < standardCount; ++i) {
        const double shift = u * (28.0 * i - 56);
        const QPointF e = across ? entry + QPointF(shift, 0) : entry + QPointF(0, shift);
        const QPointF x = exitPoint(layout, c, u * (42.0 * i - 84));
        lanes.push_back(path(c, e, x, layout.intake, layout.exhaust, s.clockwise, base + 16.0 * i,
                             500 - 18.0 * i, u * (30 + 18.0 * i), u * (40 + 18.0 * i)));
    }
    return lanes;
}

// The light ink holds its end colours longer and blends only between 0.38 and 0.84; at 0.5 it is
// halfway from `cool` to `laneMid`.
QGradientStops XrayLanes::stops(const XrayInk& ink) {
    if (ink.isLight) {
        return {{0, ink.cool}, {0.38, ink.cool}, {0.62, ink.laneMid}, {0.84, ink.warm}, {1, ink.warm}};
    }
    return {{0, ink.cool}, {0.45, ink.laneMid}, {1, ink.warm}};
}

// These are the ends of the middle standard lane, so one gradient serves all the seat's lanes.
XrayLaneShading XrayLanes::shading(const ChassisLayout& layout, QPointF seat, const XrayInk& ink) {
    return {entryPoint(layout, seat), exitPoint(layout, seat, 0), stops(ink)};
}

double XrayLanes::glowBlurPerSample(bool light) {
    return light ? lightGlowBlurPerSample : GlowLayer::stillBlurPerSample;
}

// At phase 100, lane 0 gives 118 and lane 2 gives 46 + 100 = 146: the step sets the lanes apart at
// rest, the speed pulls them further apart as the phase grows.
double XrayLanes::dashPhase(std::size_t position, double phase) {
    return lanePhaseStep * static_cast<double>(position) + phase * style(position).speed;
}

double XrayLanes::finePhase(std::size_t position, double phase) {
    return finePhaseStep * static_cast<double>(position) + finePace * phase * style(position).speed;
}

QRectF XrayLanes::layerBounds(const std::vector<XrayLaneGroup>& groups) {
    QRectF bounds;
    for (const auto& group : groups) {
        for (const auto& lane : group.lanes) {
            bounds |= lane.toPainterPath().controlPointRect();
        }
    }
    // The bounds hold the bare paths only. The widest glow stroke, 23, reaches 11.5 beyond its
    // path, which leaves 18.5 of the margin for the blur to spread.
    return bounds.isEmpty() ? QRectF() : bounds.adjusted(-30, -30, 30, 30);
}

void XrayLanes::draw(QPainter& painter, const std::vector<XrayLaneGroup>& groups,
                     const std::vector<XrayFade>& fades, const XrayInk& ink) {
    const bool light = ink.isLight;
    std::vector<std::vector<QPainterPath>> paths;
    paths.reserve(groups.size());
    for (const auto& group : groups) {
        auto& list = paths.emplace_back();
        for (const auto& lane : group.lanes) {
            list.push_back(lane.toPainterPath());
        }
    }
    const QRectF bounds = layerBounds(groups);
    if (bounds.isEmpty()) {
        return;
    }

    // The lanes need a layer of their own because the fades erase: straight on the painter they
    // would also remove what was drawn there before.
    GlowLayer layer(painter, bounds);
    QPainter& p = layer.painter();
    // With a brush set, drawPath would also fill the area an open lane encloses.
    p.setBrush(Qt::NoBrush);

    GlowLayer::paint(
        p, light ? 5 : 9, light ? 0.1 : 0.34, bounds,
        [&](QPainter& glow) {
            glow.setBrush(Qt::NoBrush);
            for (std::size_t g = 0; g < groups.size(); ++g) {
                const QBrush brush(groups[g].shading.gradient());
                for (std::size_t j = 0; j < paths[g].size(); ++j) {
                    const auto& s = style(j);
                    glow.setPen(dashedPen(brush, light ? s.mainW * 2.2 : s.glowW, s.dash,
                                          dashPhase(j, groups[g].phase)));
                    glow.drawPath(paths[g][j]);
                }
            }
        },
        glowBlurPerSample(light));

    const QBrush ghost(XrayInk::at(ink.laneGhost, 0.06));
    const QBrush core(XrayInk::at(ink.air, light ? 0.18 : 0.7));
    const QBrush fine(XrayInk::at(ink.air, 0.4));
    // Within a lane the strokes go from widest to narrowest, so the core and fine dashes stay
    // visible on the main one. The core takes the same phase as the main stroke and moves with it,
    // while the fine dashes run at their own pace.
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const QBrush brush(groups[g].shading.gradient());
        const double phase = groups[g].phase;
        for (std::size_t j = 0; j < paths[g].size(); ++j) {
            const auto& s = style(j);
            const double d = dashPhase(j, phase);
            if (!light) {
                p.setPen(solidPen(ghost, s.ghostW));
                p.drawPath(paths[g][j]);
            }
            p.setPen(dashedPen(brush, s.mainW, s.dash, d));
            p.drawPath(paths[g][j]);
            p.setPen(dashedPen(core, s.coreW, s.coreDash, d));
            p.drawPath(paths[g][j]);
            if (!light) {
                p.setPen(dashedPen(fine, 1.4, s.fineDash, finePhase(j, phase)));
                p.drawPath(paths[g][j]);
            }
        }
    }

    // Destination-out keeps 1 minus the fill's alpha of each pixel and ignores its colour. It must
    // follow every stroke, glow included, since anything drawn later would not be faded.
    p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    for (const auto& fade : fades) {
        fade.fill(p);
    }
    layer.finish(1);
}

} // namespace norlo
