/*
 * Draws the iMac chin in layout units, as passes that are stacked by the caller. The chassis pass
 * paints an opaque case with stand, vent, intakes and boards, whose look does not depend on the
 * heat; the furniture pass lays the heated parts over it; the label pass writes names and readings
 * on top. Positions come from ChinXrayGeometry, colours from the telemetry's ink and the
 * temperature ramp. The passes share no stored state, so parts and labels agree only because both
 * derive their temperatures from the same telemetry by the same formulas.
 */
#include "Norlo/GUI/Xray/ChinXray.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include "Norlo/GUI/Kit/Blur.h"
#include "Norlo/GUI/Kit/Fonts.h"
#include "Norlo/GUI/Kit/Shapes.h"
#include "Norlo/GUI/Xray/ChinXrayGeometry.h"
#include "Norlo/GUI/Xray/XrayGlow.h"
#include "Norlo/GUI/Xray/XrayParts.h"
#include "NorloCore/Localization.h"

namespace norlo {

namespace {

using ChinG = ChinXrayGeometry;
using X = XrayParts;

// A colour at an opacity.

void fillAndStroke(QPainter& p, const QPainterPath& shape, const QBrush& fill, const QColor& stroke,
                   double width) {
    // The fill goes first so that the outline, which is centred on the edge, keeps its inner half
    // visible.
    p.fillPath(shape, fill);
    p.strokePath(shape, X::pen(stroke, width));
}

} // namespace

const ChinXray& ChinXray::shared() {
    // Built at the first call, once even if threads race for it, and kept to the end of the
    // program, so references to it can be held freely.
    static const ChinXray renderer;
    return renderer;
}

ChassisLayout ChinXray::layout(int fanCount) const {
    return ChassisLayout::imacChin(fanCount);
}

void ChinXray::drawChassis(QPainter& p, const ChassisLayout& layout, const XrayTelemetry& telemetry) const {
    const XrayInk& ink = telemetry.palette();
    p.save();
    // Covers the whole layout, so this pass must come before the others or it would hide them.
    p.fillRect(QRectF(0, 0, layout.width, layout.height), ink.body);
    QPainterPath top(QPointF(0, 3));
    // The long horizontal lines of the case have fixed ends, here 0 to 1000; a different layout
    // width would not move them.
    top.lineTo(1000, 3);
    QPen dashed = X::pen(XrayInk::at(ink.edge, 0.14), 2);
    // At a pen width of 2 this makes dashes of 3 units and gaps of 7. A new width needs new
    // divisors to keep those lengths.
    dashed.setDashPattern({3.0 / 2, 7.0 / 2}); // in pen widths
    p.strokePath(top, dashed);
    drawStand(p, layout, ink);
    // The recesses are painted ahead of the vent and the boards, which may then lie over them.
    for (const QRectF& shield : {ChinG::shieldRect, ChinG::rightBoardRect}) {
        fillAndStroke(p, continuousRoundedRect(shield, 8), ink.recess, XrayInk::at(ink.edge, 0.09), 1);
    }
    drawVent(p, layout, ink);
    for (const QRectF& speaker : ChinG::speakerRects) {
        fillAndStroke(p, continuousRoundedRect(speaker, 8), ink.recess, XrayInk::at(ink.edge, 0.1), 1);
        // The lines are gathered in one path and stroked once, so the translucent ink is laid down
        // in a single pass. They stop 14 units short of the speaker's sides.
        QPainterPath grille;
        for (double y : ChinG::grilleLines(speaker)) {
            grille.moveTo(speaker.left() + 14, y);
            grille.lineTo(speaker.right() - 14, y);
        }
        p.strokePath(grille, X::pen(XrayInk::at(ink.edge, 0.08), 2, Qt::RoundCap));
    }
    drawIntake(p, layout, ink);
    p.restore();
    // The boards and their chips keep their look whatever the heat: they lie under the heated parts with
    // the case.
    drawBoards(p, layout, ink);
}

void ChinXray::drawStand(QPainter& p, const ChassisLayout& layout, const XrayInk& ink) {
    QPainterPath base(QPointF(8, 260));
    base.lineTo(992, 260);
    p.strokePath(base, X::pen(XrayInk::at(ink.edge, 0.18), 1.5));
    QPainterPath neck(QPointF(386, 260));
    neck.lineTo(621, 260);
    // The neck widens towards the bottom, from 235 units at y 260 to 251 at the layout's lower
    // edge.
    neck.lineTo(629, layout.height);
    neck.lineTo(378, layout.height);
    neck.closeSubpath();
    // The gradient's rectangle has no width because only its vertical extent is wanted, from the
    // neck's top to the bottom of the layout.
    fillAndStroke(p, neck, X::vertical(QRectF(500, 260, 0, layout.height - 260), ink.metalHi, ink.metalLo),
                  XrayInk::at(ink.edge, 0.2), 1.5);
}

void ChinXray::drawVent(QPainter& p, const ChassisLayout& layout, const XrayInk& ink) {
    // The vent is optional in a layout; without one neither plate nor slots are drawn.
    if (!layout.vent) {
        return;
    }
    const QPointF vent(layout.vent->x, layout.vent->y);
    const QRectF plate(vent.x() - 78, vent.y() - 11, 156, 22);
    fillAndStroke(p, continuousRoundedRect(plate, 10), XrayInk::at(ink.well, 0.85),
                  XrayInk::at(ink.label, 0.42), 1);
    QPainterPath cuts;
    for (double x : ChinG::ventSlots(vent)) {
        // The slots keep 6 units from the plate's top and bottom, which leaves 10 of its 22. The
        // round caps add 1 at each end, so a vent at y 100 has its slots from 94 to 106.
        cuts.moveTo(x, plate.top() + 6);
        cuts.lineTo(x, plate.bottom() - 6);
    }
    p.strokePath(cuts, X::pen(XrayInk::at(ink.label, 0.3), 2, Qt::RoundCap));
}

void ChinXray::drawIntake(QPainter& p, const ChassisLayout& layout, const XrayInk& ink) {
    // Each fan gets its own grille, centred on the seat's x at a fixed height, so the grilles
    // follow the fan count.
    for (const auto& seat : layout.seats) {
        const double cx = seat.center.x;
        fillAndStroke(p, continuousRoundedRect(QRectF(cx - 58, 230, 116, 20), 4), XrayInk::at(ink.cool, 0.11),
                      XrayInk::at(ink.cool, 0.32), 1);
        QPainterPath cuts;
        for (double x : ChinG::intakeSlots(cx)) {
            cuts.moveTo(x, 234);
            cuts.lineTo(x, 246);
        }
        p.strokePath(cuts, X::pen(XrayInk::at(ink.cool, 0.2), 1.6, Qt::RoundCap));
    }
    QPainterPath line(QPointF(30, 255));
    line.lineTo(970, 255);
    QPen dashed = X::pen(XrayInk::at(ink.cool, 0.45), 5, Qt::RoundCap);
    // The round caps lengthen each dash by half the pen width at both ends: 8 on and 10 off at
    // width 5 look like 13 on and 5 off.
    dashed.setDashPattern({8.0 / 5, 10.0 / 5}); // in pen widths
    p.strokePath(line, dashed);
}

// The layout is not used: the heated parts keep their places whatever the fan count.
void ChinXray::drawFurniture(QPainter& p, const ChassisLayout& /*layout*/,
                             const XrayTelemetry& telemetry) const {
    const XrayInk& ink = telemetry.palette();
    p.save();
    // The heatsink and its wide glow go down first, so that the supply and the silicon are painted
    // over the glow and not tinted by it.
    drawSpreader(p, telemetry.soc, telemetry.glows);
    drawSupply(p, ink);
    drawSilicon(p, telemetry);
    p.restore();
}

void ChinXray::drawBoards(QPainter& p, const ChassisLayout& layout, const XrayInk& ink) {
    p.save();
    // Draws one board. The seat is the fan whose cap the outline has to reckon with, and may be
    // empty; the last argument tells the right board from the left.
    const auto drawPlate = [&](const QRectF& rect, const std::optional<ChassisLayout::Seat>& cap,
                               bool trailing) {
        const auto plate = ChinG::platePath(rect, cap, trailing);
        p.fillPath(plate.path, ink.boardPlate);
        // The bright strip along the top covers only the span that platePath() returns, not the
        // full width of the rectangle, so it stays on the board where the outline departs from it.
        p.fillRect(QRectF(plate.spanStart, rect.top(), plate.spanEnd - plate.spanStart, 2),
                   XrayInk::at(ink.edge, 0.16));
        p.strokePath(plate.path, X::pen(XrayInk::at(ink.edge, 0.1), 1));
    };
    drawPlate(ChinG::boardRect, ChinG::leftCapSeat(layout), false);
    drawPlate(ChinG::rightLowerRect, ChinG::rightCapSeat(layout), true);
    // The chips come after both boards, whose fill would otherwise cover them.
    drawChips(p, ink);
    p.restore();
}

void ChinXray::drawChips(QPainter& p, const XrayInk& ink) {
    for (const QRectF& chip : ChinG::chipRects) {
        fillAndStroke(p, continuousRoundedRect(chip, 3), ink.recess, XrayInk::at(ink.edge, 0.14), 1);
        // The highlight is inset by 3 units at each side, the same as the corner radius, which
        // keeps it clear of the rounded corners.
        p.fillRect(QRectF(chip.left() + 3, chip.top() + 2, chip.width() - 6, 1.5),
                   XrayInk::at(ink.edge, 0.12));
    }
}

void ChinXray::drawSpreader(QPainter& p, double soc, XrayGlowCache* glows) {
    // The heatsink has no reading of its own. Its temperature is the chip's plus a fixed offset,
    // and its colours, glow and fins all follow from that one value.
    const double ts = soc + ChinG::sinkOffset;
    const QRectF sink = ChinG::sinkRect;
    const QRectF glow = sink.adjusted(-6, -4, 6, 4);
    // The glow reaches 6 units past the heatsink at the sides and 4 above and below. It is painted
    // before the body, which then covers its middle. The callback draws the shape with the painter
    // and colour it is handed, not with p.
    XrayGlow::paint(
        p, glows, 14, ChinG::glow(ts, 0.3, 0.26), glow, X::ramp(ts),
        [&](QPainter& layer, const QColor& colour) { layer.fillRect(glow, XrayInk::at(colour, 0.8)); });
    const QPainterPath body = continuousRoundedRect(sink, 7);
    // Fill, fins and outline take different shades of the same ramp colour, so the fins stay
    // visible at any temperature.
    p.fillPath(body, X::vertical(sink, X::ramp(ts, 0.36), XrayInk::at(X::shade(X::ramp(ts), 0.3), 0.82)));
    QPainterPath fins;
    for (double x : ChinG::fins()) {
        fins.moveTo(x, sink.top() + 5);
        fins.lineTo(x, sink.bottom() - 5);
    }
    p.strokePath(fins, X::pen(XrayInk::at(X::shade(X::ramp(ts), 0.55), 0.5), 2, Qt::RoundCap));
    p.strokePath(body, X::pen(X::ramp(ts, 0.6), 1));
}

void ChinXray::drawSupply(QPainter& p, const XrayInk& ink) {
    const QRectF psu = ChinG::psuRect;
    // The supply is painted among the heated parts but coloured by the ink alone, so a change of
    // temperature does not alter it.
    fillAndStroke(p, continuousRoundedRect(psu, 6), X::vertical(psu, ink.metalHi, ink.metalLo),
                  XrayInk::at(ink.edge, 0.26), 1);
    QPainterPath holes;
    for (double x : ChinG::supplyHoles()) {
        // Each hole is a circle 6 units across, centred on the x from the geometry and starting 13
        // below the supply's top.
        holes.addEllipse(QRectF(x - 3, psu.top() + 13, 6, 6));
    }
    p.fillPath(holes, XrayInk::at(ink.edge, 0.22));
    X::text(p, {psu.center().x(), psu.bottom() - 11}, X::text(L("power supply")), X::system(8), ink.label);
}

void ChinXray::drawSilicon(QPainter& p, const XrayTelemetry& telemetry) {
    const double t = telemetry.soc;
    const QRectF die = ChinG::dieRect;
    // The halo extends 20 units sideways and 14 up and down from the die, and is drawn first so
    // that it shows only around it.
    X::glowEllipse(p, die.adjusted(-20, -14, 20, 14), die.center(), 4, 62, t, 14, ChinG::glow(t, 0.36, 0.3),
                   telemetry.glows);
    const QPainterPath shape = continuousRoundedRect(die, 6);
    // The hot spot sits 4 units above the die's centre, so the shading is not quite symmetrical.
    X::dieFill(p, shape, die.center() - QPointF(0, 4), 3, 54, t);
    p.strokePath(shape, X::pen(X::lift(X::ramp(t), 0.45), 1));
    // Memory and drive temperatures are worked out from the watts, which
    // ChassisXrayRules::telemetry() in turn estimates from the displayed chip temperature. These
    // packages therefore change colour with the chip.
    const double memory = ChinG::memoryTemperature(telemetry.watts);
    for (const QRectF& chip : ChinG::ramRects) {
        X::package(p, chip, 4, memory);
    }
    X::package(p, ChinG::ssdRect, 4, ChinG::ssdTemperature(telemetry.watts));
}

void ChinXray::drawLabels(QPainter& p, const ChassisLayout& /*layout*/,
                          const XrayTelemetry& telemetry) const {
    const XrayInk& ink = telemetry.palette();
    const double t = telemetry.soc;
    // These repeat the derivations of drawSilicon() and drawSpreader(). Change them together, or a
    // printed figure will no longer match the colour of its part.
    const double memory = ChinG::memoryTemperature(telemetry.watts);
    const double drive = ChinG::ssdTemperature(telemetry.watts);
    const double sink = t + ChinG::sinkOffset;
    const QRectF die = ChinG::dieRect;
    p.save();
    // Text on a part takes an ink chosen by that part's temperature, since the fill beneath it
    // changes with the heat; text on the case uses the plain label ink.
    X::text(p, {die.center().x(), die.top() + 16}, X::text(L("SoC")), X::system(9, QFont::DemiBold),
            ChinG::partInk(t));
    X::text(p, {die.center().x(), die.bottom() - 17}, X::temperature(telemetry, t, 1),
            Fonts::mono(12, QFont::Medium), ChinG::partInk(t));
    for (const QRectF& chip : ChinG::ramRects) {
        // Short label printed on a memory package in the drawing.
        X::text(p, chip.center(), X::text(L("MEM")), X::system(8, QFont::DemiBold), ChinG::partInk(memory));
    }
    X::text(p, ChinG::ssdRect.center(), X::text(L("SSD")), X::system(8, QFont::DemiBold),
            ChinG::partInk(drive));
    X::text(p, {480, 146}, X::text(L("logic board")), X::system(9), ink.label);
    for (const QRectF& speaker : ChinG::speakerRects) {
        X::text(p, {speaker.center().x(), speaker.bottom() - 10}, X::text(L("speaker")), X::system(9),
                ink.label);
    }
    const QRectF panel = ChinG::statPanel;
    const QPainterPath shape = continuousRoundedRect(panel, 8);
    // The panel's background must precede its rows. It is slightly translucent, so what lies
    // beneath shows through faintly.
    p.fillPath(shape, XrayInk::at(ink.well, 0.88));
    p.strokePath(shape, X::pen(XrayInk::at(ink.edge, 0.1), 1));
    const QFont reading = Fonts::mono(14, QFont::Medium);
    X::text(p, {panel.left() + 52, panel.top() + 21}, X::text(L("heatsink")), X::system(11), ink.label);
    // Readings stand 100 units right of their names and wear the ramp colour of their value, which
    // ties the figure to the part in the drawing.
    X::text(p, {panel.left() + 152, panel.top() + 21}, X::temperature(telemetry, sink, 1), reading,
            X::ramp(sink));
    X::text(p, {panel.left() + 52, panel.top() + 47}, X::text(L("SSD")), X::system(11), ink.label);
    X::text(p, {panel.left() + 152, panel.top() + 47}, X::temperature(telemetry, drive, 1), reading,
            X::ramp(drive));
    // The memory row is one translated sentence with the reading inside, so word order can vary by
    // language; for that reason it has a single colour instead of a heat-coloured figure.
    X::text(p, {panel.center().x(), panel.top() + 69},
            X::text(L("memory %@", {X::reading(telemetry.unit, memory, 1)})), X::system(12), ink.label);
    // The incoming air stands under both intake positions whatever the fan count.
    const QString air = X::text(L("%@ in", {X::reading(telemetry.unit, ChinG::intakeAir, 0)}));
    for (double x : ChinG::intakeLabelXs) {
        X::text(p, {x, 280}, air, Fonts::mono(12, QFont::Normal), ink.coolLabel);
    }
    p.restore();
}

std::vector<XrayPath> ChinXray::lanes(const ChassisLayout& layout, int seat) const {
    std::vector<XrayPath> out;
    // Turns the geometry of one seat's lanes into paths, in the same order. The list is built anew
    // at each call, so a caller drawing many frames does well to keep it.
    for (const auto& lane : ChinG::lanes(layout, seat)) {
        // Always from the bottom intake, leaving upwards to the vent.
        out.push_back(XrayLanes::path(lane.center, lane.entry, lane.exit, ChassisEdge::bottom,
                                      ChassisEdge::top, lane.clockwise, lane.a0, lane.sweep, lane.r0, lane.r1,
                                      lane.via));
    }
    return out;
}

std::vector<XrayFade> ChinXray::fades(const ChassisLayout& layout) const {
    return ChinG::fades(layout);
}

} // namespace norlo
