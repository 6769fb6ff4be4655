/*
 * Builds symbols as filled paths in a unit box and paints them scaled to a caller's box. Small
 * helpers stroke lines into outlines and merge or cut shapes, and each drawing function composes
 * them into one path. A table maps names to these functions; cached() runs the function on the
 * first request for a name and keeps the result, with the placeholder standing in for names the
 * table lacks. Both path() and draw() go through that cache, while has() and names() read only the
 * table.
 */
#include "Norlo/GUI/Kit/Symbols.h"

#include <cmath>
#include <map>
#include <numbers>
#include <string>

#include <QPainter>
#include <QPainterPathStroker>
#include <QPolygonF>
#include <QTransform>

#include "Norlo/GUI/Kit/Shapes.h"

namespace norlo::Symbols {

namespace {

// Line weights in unit-box units: regular strokes and the heavier strokes of the small glyphs.
constexpr qreal regular = 0.065;
constexpr qreal heavy = 0.11;

// Strokes and boolean operations flatten curves with a fixed tolerance in path units, far too coarse for a
// unit box: they run on a copy scaled up by this factor.
constexpr qreal work = 1024;

// Scales about the origin, so enlarging by work and shrinking by 1 / work brings a path back to
// its place.
QPainterPath scaled(const QPainterPath& path, qreal factor) {
    return QTransform::fromScale(factor, factor).map(path);
}

// Turns a line into the closed shape its pen would cover, so that symbols can be painted with a
// brush alone. The width is enlarged along with the path: 0.065 becomes 66.56 beside a box of
// 1024. simplified() then merges the overlaps the stroke makes with itself.
QPainterPath outline(const QPainterPath& path, qreal width, Qt::PenCapStyle cap = Qt::RoundCap) {
    QPainterPathStroker stroker;
    stroker.setWidth(width * work);
    stroker.setCapStyle(cap);
    stroker.setJoinStyle(Qt::RoundJoin);
    return scaled(stroker.createStroke(scaled(path, work)).simplified(), 1 / work);
}

// The union of two shapes. The result comes back in the units of its inputs, whatever they are,
// which unite() relies on.
QPainterPath plus(const QPainterPath& a, const QPainterPath& b) {
    return scaled(scaled(a, work).united(scaled(b, work)).simplified(), 1 / work);
}

QPainterPath minus(const QPainterPath& a, const QPainterPath& b) {
    return scaled(scaled(a, work).subtracted(scaled(b, work)).simplified(), 1 / work);
}

// Leaves the path open, so stroking it gives two capped ends; a caller that wants a closed shape
// closes it itself, as pencil() does.
QPainterPath polyline(std::initializer_list<QPointF> points) {
    QPainterPath path;
    bool first = true;
    for (QPointF p : points) {
        if (first) {
            path.moveTo(p);
            first = false;
        } else {
            path.lineTo(p);
        }
    }
    return path;
}

QPainterPath line(qreal x1, qreal y1, qreal x2, qreal y2) {
    return polyline({{x1, y1}, {x2, y2}});
}

QPainterPath disc(qreal cx, qreal cy, qreal r) {
    QPainterPath path;
    path.addEllipse(QPointF(cx, cy), r, r);
    return path;
}

QPainterPath polygon(std::initializer_list<QPointF> points) {
    QPainterPath path;
    path.addPolygon(QPolygonF(QList<QPointF>(points)));
    path.closeSubpath();
    return path;
}

QPainterPath rounded(qreal x, qreal y, qreal w, qreal h, qreal r) {
    QPainterPath path;
    path.addRoundedRect(QRectF(x, y, w, h), r, r);
    return path;
}

// Keeps the running union in enlarged units, so that the last simplified() also works at that
// scale. plus() enlarges once more and undoes its own step, which leaves a single factor to remove
// at the end.
QPainterPath unite(std::initializer_list<QPainterPath> parts) {
    QPainterPath all;
    for (const QPainterPath& part : parts) {
        all = plus(all, scaled(part, work));
    }
    return scaled(all.simplified(), 1 / work);
}

// Turns about the centre of the unit box, so the symbol stays inside its middle. With y downwards
// positive degrees go clockwise: at 90 the tip of the right chevron moves from (0.7, 0.5) to (0.5,
// 0.7) and points down.
QPainterPath turned(const QPainterPath& path, qreal degrees) {
    QTransform t;
    t.translate(0.5, 0.5);
    t.rotate(degrees);
    t.translate(-0.5, -0.5);
    return t.map(path);
}

// Points are scaled first and moved after, the reverse of the calls. With 0, 0.2 and 0.8 the unit
// box lands on 0…0.8 across and 0.2…1 down.
QPainterPath placed(const QPainterPath& path, qreal x, qreal y, qreal scale) {
    QTransform t;
    t.translate(x, y);
    t.scale(scale, scale);
    return t.map(path);
}

// ----- the drawings -----

QPainterPath xmark() {
    return unite({outline(line(0.2, 0.2, 0.8, 0.8), heavy), outline(line(0.8, 0.2, 0.2, 0.8), heavy)});
}

// The glyph, told apart from the union helper of the same name by having no parameters; minus()
// below is overloaded in the same way.
QPainterPath plus() {
    return unite({outline(line(0.5, 0.14, 0.5, 0.86), heavy), outline(line(0.14, 0.5, 0.86, 0.5), heavy)});
}

QPainterPath minus() {
    return outline(line(0.14, 0.5, 0.86, 0.5), heavy);
}

QPainterPath checkmark() {
    return outline(polyline({{0.16, 0.54}, {0.4, 0.78}, {0.84, 0.22}}), heavy);
}

QPainterPath chevronRight() {
    return outline(polyline({{0.36, 0.14}, {0.7, 0.5}, {0.36, 0.86}}), heavy);
}

// The handle starts about 0.283 from the ring's centre, just past the radius of 0.27 but within
// the stroke's outer edge at 0.3125, so the two join without the handle entering the lens.
QPainterPath magnifyingGlass() {
    QPainterPath ring;
    ring.addEllipse(QPointF(0.42, 0.42), 0.27, 0.27);
    return unite({outline(ring, 0.085), outline(line(0.62, 0.62, 0.87, 0.87), heavy)});
}

QPainterPath power() {
    QPainterPath arc;
    QRectF circle(0.5 - 0.34, 0.55 - 0.34, 0.68, 0.68);
    arc.arcMoveTo(circle, 125);
    // Qt counts angles anticlockwise from three o'clock. Going 290 degrees from 125 ends at 55,
    // which leaves a gap of 70 degrees centred on the top for the upright bar.
    arc.arcTo(circle, 125, 290);
    return unite({outline(arc, 0.085), outline(line(0.5, 0.1, 0.5, 0.5), 0.085)});
}

QPainterPath boltShape() {
    return polygon({{0.6, 0.04}, {0.2, 0.56}, {0.46, 0.56}, {0.38, 0.96}, {0.8, 0.42}, {0.54, 0.42}});
}

QPainterPath boltFill() {
    return boltShape();
}

QPainterPath bolt() {
    return outline(boltShape(), regular);
}

// One blade runs from the centre out and back, and two copies turned by 120 and 240 degrees
// complete the ring. The hub joins them where they meet.
QPainterPath fan() {
    QPainterPath blade;
    blade.moveTo(0.5, 0.5);
    blade.cubicTo(0.38, 0.34, 0.42, 0.08, 0.62, 0.07);
    blade.cubicTo(0.82, 0.07, 0.8, 0.32, 0.5, 0.5);
    blade.closeSubpath();
    QPainterPath blades = unite({blade, turned(blade, 120), turned(blade, 240), disc(0.5, 0.5, 0.12)});
    // The hole is cut after the union, as the blades meet at the centre and would fill it again.
    return minus(blades, disc(0.5, 0.5, 0.045));
}

// Tube and bulb are merged before they are stroked, so no line crosses between them. Around the
// inner bulb a clear band of 0.0475 remains: 0.18 less half the stroke, 0.0325, less 0.1.
QPainterPath thermometerMedium() {
    QPainterPath body = plus(rounded(0.4, 0.06, 0.2, 0.66, 0.1), disc(0.5, 0.75, 0.18));
    QPainterPath mercury = unite({rounded(0.465, 0.4, 0.07, 0.36, 0.035), disc(0.5, 0.75, 0.1)});
    QPainterPath ticks =
        unite({outline(line(0.68, 0.22, 0.8, 0.22), 0.05), outline(line(0.68, 0.34, 0.8, 0.34), 0.05),
               outline(line(0.68, 0.46, 0.8, 0.46), 0.05)});
    return unite({outline(body, regular), mercury, ticks});
}

QPainterPath chip(bool filled) {
    QPainterPath body = rounded(0.22, 0.22, 0.56, 0.56, 0.09);
    QPainterPath core = rounded(0.36, 0.36, 0.28, 0.28, 0.04);
    QPainterPath pins;
    // Three pins on each side at the same three offsets. Flat caps make them end exactly on the
    // body's edges, at 0.22 and at 0.22 + 0.56 = 0.78, where round ones would reach into it.
    for (qreal at : {0.36, 0.5, 0.64}) {
        pins = plus(pins, outline(line(at, 0.07, at, 0.22), 0.055, Qt::FlatCap));
        pins = plus(pins, outline(line(at, 0.78, at, 0.93), 0.055, Qt::FlatCap));
        pins = plus(pins, outline(line(0.07, at, 0.22, at), 0.055, Qt::FlatCap));
        pins = plus(pins, outline(line(0.78, at, 0.93, at), 0.055, Qt::FlatCap));
    }
    if (filled) {
        // In the filled form the core shows as a groove cut out of the solid body. The pins are
        // added after the cut.
        return plus(minus(body, outline(core, 0.05)), pins);
    }
    return unite({outline(body, regular), core, pins});
}

QPainterPath cpu() {
    return chip(false);
}

QPainterPath cpuFill() {
    return chip(true);
}

QPainterPath memoryChip() {
    QPainterPath board = outline(rounded(0.08, 0.28, 0.84, 0.36, 0.06), regular);
    QPainterPath parts = unite({rounded(0.18, 0.37, 0.14, 0.18, 0.02), rounded(0.43, 0.37, 0.14, 0.18, 0.02),
                                rounded(0.68, 0.37, 0.14, 0.18, 0.02)});
    QPainterPath pins;
    for (int i = 0; i < 7; ++i) {
        // Seven pins from 0.2 to 0.8, centred under the board. They start at 0.66, inside the
        // board's lower stroke, which reaches 0.6725, so no gap shows.
        qreal x = 0.2 + 0.1 * i;
        pins = plus(pins, outline(line(x, 0.66, x, 0.76), 0.05, Qt::FlatCap));
    }
    return unite({board, parts, pins});
}

QPainterPath internalDrive() {
    return unite({outline(rounded(0.08, 0.3, 0.84, 0.4, 0.09), regular),
                  outline(line(0.2, 0.5, 0.5, 0.5), 0.055), disc(0.76, 0.5, 0.045)});
}

// The bar is three quarters of a full length of 0.64, thus 0.48 wide. A full bar would run from
// 0.13 to 0.77 and keep the same 0.0425 from the shell's inner edge on both ends.
QPainterPath battery75() {
    return unite({outline(rounded(0.06, 0.3, 0.78, 0.4, 0.1), 0.055), rounded(0.86, 0.42, 0.07, 0.16, 0.03),
                  rounded(0.13, 0.37, 0.64 * 0.75, 0.26, 0.05)});
}

// Two lines end in curls that turn away from the straight one between them, the upper upwards and
// the lower downwards.
QPainterPath wind() {
    QPainterPath top;
    top.moveTo(0.08, 0.36);
    top.lineTo(0.64, 0.36);
    top.cubicTo(0.82, 0.36, 0.84, 0.12, 0.68, 0.12);
    top.cubicTo(0.6, 0.12, 0.56, 0.18, 0.57, 0.23);
    QPainterPath bottom;
    bottom.moveTo(0.08, 0.68);
    bottom.lineTo(0.56, 0.68);
    bottom.cubicTo(0.74, 0.68, 0.76, 0.92, 0.6, 0.92);
    bottom.cubicTo(0.52, 0.92, 0.48, 0.86, 0.49, 0.81);
    return unite(
        {outline(top, regular), outline(line(0.08, 0.52, 0.86, 0.52), regular), outline(bottom, regular)});
}

QPainterPath handRaised() {
    QPainterPath hand = unite({rounded(0.27, 0.2, 0.12, 0.44, 0.06), rounded(0.4, 0.1, 0.12, 0.5, 0.06),
                               rounded(0.53, 0.13, 0.12, 0.48, 0.06), rounded(0.66, 0.24, 0.12, 0.4, 0.06),
                               rounded(0.27, 0.42, 0.51, 0.5, 0.2)});
    QTransform t;
    t.translate(0.3, 0.66);
    t.rotate(-50);
    t.translate(-0.3, -0.66);
    hand = plus(hand, t.map(rounded(0.04, 0.6, 0.3, 0.12, 0.06)));
    // Stroked only once all parts are one shape, so the seams between fingers and palm do not
    // appear.
    return outline(hand, 0.055);
}

QPainterPath lockOpen() {
    QPainterPath shackle;
    shackle.moveTo(0.56, 0.46);
    shackle.lineTo(0.56, 0.28);
    // The arc begins at the left point (0.56, 0.28), where the line before it ended, and runs
    // clockwise over the top to x = 0.84. The right leg then stops at 0.36, short of the body's
    // top at 0.46 and beyond its right edge at 0.66, which makes the lock look open.
    shackle.arcTo(QRectF(0.56, 0.13, 0.28, 0.3), 180, -180);
    shackle.lineTo(0.84, 0.36);
    return unite({rounded(0.12, 0.46, 0.54, 0.44, 0.08), outline(shackle, 0.075)});
}

QPainterPath arrowClockwise() {
    QPainterPath arc;
    QRectF circle(0.5 - 0.32, 0.56 - 0.32, 0.64, 0.64);
    arc.arcMoveTo(circle, 30);
    // A negative sweep runs clockwise: from 30 degrees by -300 to -270, the top of the circle.
    // That is the point (0.5, 0.56 - 0.32) used for the head below, so a change to the circle or
    // the sweep must move the head too.
    arc.arcTo(circle, 30, -300);
    QPointF end(0.5, 0.24);
    QPainterPath head = polygon(
        {{end.x() + 0.14, end.y()}, {end.x() - 0.03, end.y() - 0.13}, {end.x() - 0.03, end.y() + 0.13}});
    return unite({outline(arc, 0.08), head});
}

// The two sides are separate open strokes. At the neck they stand at 0.46 and 0.54, and with a
// stroke of 0.06 an opening of 0.02 is left between them.
QPainterPath hourglass() {
    QPainterPath glass;
    glass.moveTo(0.3, 0.12);
    glass.cubicTo(0.3, 0.36, 0.46, 0.42, 0.46, 0.5);
    glass.cubicTo(0.46, 0.58, 0.3, 0.64, 0.3, 0.88);
    glass.moveTo(0.7, 0.12);
    glass.cubicTo(0.7, 0.36, 0.54, 0.42, 0.54, 0.5);
    glass.cubicTo(0.54, 0.58, 0.7, 0.64, 0.7, 0.88);
    return unite({outline(glass, 0.06), outline(line(0.22, 0.1, 0.78, 0.1), 0.075),
                  outline(line(0.22, 0.9, 0.78, 0.9), 0.075),
                  polygon({{0.5, 0.66}, {0.35, 0.86}, {0.65, 0.86}})});
}

QPainterPath trash() {
    QPainterPath can = polyline({{0.24, 0.24}, {0.29, 0.88}, {0.71, 0.88}, {0.76, 0.24}});
    QPainterPath handle = polyline({{0.38, 0.22}, {0.38, 0.12}, {0.62, 0.12}, {0.62, 0.22}});
    return unite({outline(can, regular), outline(handle, 0.06),
                  outline(line(0.14, 0.23, 0.86, 0.23), regular), outline(line(0.42, 0.38, 0.43, 0.74), 0.05),
                  outline(line(0.58, 0.38, 0.57, 0.74), 0.05)});
}

QPainterPath pencil() {
    QPainterPath body = polyline({{0.26, 0.42}, {0.86, 0.42}, {0.86, 0.58}, {0.26, 0.58}, {0.1, 0.5}});
    body.closeSubpath();
    QPainterPath drawn = unite({outline(body, 0.055), outline(line(0.74, 0.42, 0.74, 0.58), 0.05),
                                polygon({{0.1, 0.5}, {0.17, 0.465}, {0.17, 0.535}})});
    return turned(drawn, -45);
}

QPainterPath link() {
    QPainterPath links = unite({outline(rounded(0.06, 0.37, 0.52, 0.26, 0.13), 0.075),
                                outline(rounded(0.42, 0.37, 0.52, 0.26, 0.13), 0.075)});
    return turned(links, -45);
}

// The link is shrunk towards the lower left to leave the upper right corner to the plus sign.
QPainterPath linkBadgePlus() {
    QPainterPath badge =
        unite({outline(line(0.8, 0.06, 0.8, 0.38), 0.08), outline(line(0.64, 0.22, 0.96, 0.22), 0.08)});
    return unite({placed(link(), 0.0, 0.2, 0.8), badge});
}

QPainterPath gearShape() {
    QPainterPath gear;
    constexpr int teeth = 8;
    constexpr qreal inner = 0.34;
    constexpr qreal outer = 0.46;
    QPolygonF points;
    for (int k = 0; k < teeth; ++k) {
        qreal centre = 360.0 / teeth * k;
        // Each tooth climbs from the inner radius to the outer and back over 30 degrees of its 45
        // degree share; the flanks take 6 degrees each.
        for (auto [offset, r] : {std::pair{-15.0, inner}, {-9.0, outer}, {9.0, outer}, {15.0, inner}}) {
            qreal a = (centre + offset) * std::numbers::pi / 180;
            points << QPointF(0.5 + r * std::cos(a), 0.5 + r * std::sin(a));
        }
        // Extra points follow the inner circle between teeth, where one straight edge would cut
        // the curve. The last, at 30, meets the next tooth's first, as 45 - 15 = 30.
        for (qreal step : {20.0, 25.0, 30.0}) {
            qreal a = (centre + step) * std::numbers::pi / 180;
            points << QPointF(0.5 + inner * std::cos(a), 0.5 + inner * std::sin(a));
        }
    }
    gear.addPolygon(points);
    gear.closeSubpath();
    return minus(gear, disc(0.5, 0.5, 0.15));
}

QPainterPath sliderHorizontal3() {
    QPainterPath lines;
    QPainterPath knobs;
    QPainterPath holes;
    for (auto [y, x] : {std::pair{0.22, 0.66}, {0.5, 0.34}, {0.78, 0.58}}) {
        lines = plus(lines, outline(line(0.08, y, 0.92, y), 0.06));
        holes = plus(holes, disc(x, y, 0.12));
        QPainterPath ring;
        ring.addEllipse(QPointF(x, y), 0.085, 0.085);
        knobs = plus(knobs, outline(ring, 0.06));
    }
    // The lines are cut before the rings go in, so none shows through an open knob. The cut radius
    // of 0.12 lies just outside the ring's edge, 0.085 + 0.03 = 0.115.
    return plus(minus(lines, holes), knobs);
}

QPainterPath chartXYAxisLine() {
    return unite({outline(polyline({{0.12, 0.1}, {0.12, 0.88}, {0.92, 0.88}}), 0.06),
                  outline(polyline({{0.22, 0.7}, {0.42, 0.44}, {0.58, 0.58}, {0.86, 0.2}}), 0.075)});
}

QPainterPath sidebarLeft() {
    QPainterPath marks;
    for (qreal y : {0.32, 0.42, 0.52}) {
        marks = plus(marks, outline(line(0.17, y, 0.27, y), 0.05));
    }
    return unite({outline(rounded(0.07, 0.16, 0.86, 0.68, 0.1), regular),
                  outline(line(0.36, 0.16, 0.36, 0.84), 0.06), marks});
}

QPainterPath circleLeftHalfFilled() {
    QPainterPath ring;
    ring.addEllipse(QPointF(0.5, 0.5), 0.4, 0.4);
    QPainterPath half;
    half.moveTo(0.5, 0.5);
    // From the top anticlockwise by 180 degrees, thus through the left side to the bottom, on the
    // same circle as the ring.
    half.arcTo(QRectF(0.1, 0.1, 0.8, 0.8), 90, 180);
    half.closeSubpath();
    return unite({outline(ring, regular), half});
}

QPainterPath macbook() {
    return unite({outline(rounded(0.18, 0.2, 0.64, 0.46, 0.04), 0.055),
                  polygon({{0.04, 0.72}, {0.96, 0.72}, {0.91, 0.8}, {0.09, 0.8}})});
}

using Maker = QPainterPath (*)();

const std::map<std::string_view, Maker>& makers() {
    // Maker takes no parameters, which selects the glyphs plus() and minus() rather than the
    // helpers that combine two paths. The keys view string literals and stay valid for the whole
    // run, and the map's ordering is what sorts names(). Chevrons in other directions are turns of
    // the right one.
    static const std::map<std::string_view, Maker> table = {
        {"arrow.clockwise", arrowClockwise},
        {"battery.75percent", battery75},
        {"bolt", bolt},
        {"bolt.fill", boltFill},
        {"chart.xyaxis.line", chartXYAxisLine},
        {"checkmark", checkmark},
        {"chevron.down", [] { return turned(chevronRight(), 90); }},
        {"chevron.left", [] { return turned(chevronRight(), 180); }},
        {"chevron.right", chevronRight},
        {"chevron.up", [] { return turned(chevronRight(), -90); }},
        {"circle.lefthalf.filled", circleLeftHalfFilled},
        {"cpu", cpu},
        {"cpu.fill", cpuFill},
        {"fan", fan},
        {"gearshape", gearShape},
        {"hand.raised", handRaised},
        {"hourglass", hourglass},
        {"internaldrive", internalDrive},
        {"link", link},
        {"link.badge.plus", linkBadgePlus},
        {"lock.open", lockOpen},
        {"macbook", macbook},
        {"magnifyingglass", magnifyingGlass},
        {"memorychip", memoryChip},
        {"minus", minus},
        {"pencil", pencil},
        {"plus", plus},
        {"power", power},
        {"sidebar.left", sidebarLeft},
        {"slider.horizontal.3", sliderHorizontal3},
        {"thermometer.medium", thermometerMedium},
        {"trash", trash},
        {"wind", wind},
        {"xmark", xmark},
    };
    return table;
}

// Outlines are built once per name and kept: they are small and drawn on every repaint.
const QPainterPath& cached(std::string_view name) {
    // std::less<> lets a string_view be looked up without building a string. The key is stored as
    // a string of its own, since the caller's text may be gone by the next call.
    static std::map<std::string, QPainterPath, std::less<>> paths;
    auto found = paths.find(name);
    if (found != paths.end()) {
        return found->second;
    }
    auto maker = makers().find(name);
    // An unknown name is stored as well, under its own key, so asking again builds nothing.
    QPainterPath made = maker != makers().end() ? maker->second() : placeholder();
    made.setFillRule(Qt::WindingFill);
    // Later insertions into a std::map do not move its entries, so the returned reference stays
    // good.
    return paths.emplace(std::string(name), made).first->second;
}

} // namespace

QPainterPath placeholder() {
    QPainterPath glyph = unite(
        {outline(continuousRoundedRect(QRectF(0.14, 0.14, 0.72, 0.72), 0.14), regular), disc(0.5, 0.5, 0.1)});
    // Set here too, because callers can get this glyph directly and not through cached().
    glyph.setFillRule(Qt::WindingFill);
    return glyph;
}

QPainterPath path(std::string_view name) {
    return cached(name);
}

bool has(std::string_view name) {
    return makers().contains(name);
}

std::vector<std::string_view> names() {
    std::vector<std::string_view> all;
    all.reserve(makers().size());
    for (const auto& [name, maker] : makers()) {
        all.push_back(name);
    }
    return all;
}

void draw(QPainter& painter, std::string_view name, const QRectF& box, const QColor& ink) {
    if (box.isEmpty()) {
        return;
    }
    // The shorter side sets the size and the rest is split evenly: a box 40 by 20 at the origin
    // gives a square of 20 that starts at x = 10.
    qreal side = std::min(box.width(), box.height());
    QTransform t;
    t.translate(box.center().x() - side / 2, box.center().y() - side / 2);
    t.scale(side, side);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    // The path is mapped rather than the painter, so whatever transform the caller has set still
    // applies on top.
    painter.drawPath(t.map(cached(name)));
    painter.restore();
}

} // namespace norlo::Symbols
