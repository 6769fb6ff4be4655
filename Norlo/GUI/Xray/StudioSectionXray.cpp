/*
 * Paints the side-on section of the machine in three layers: the case, the parts inside it and the
 * labels. Positions and derived temperatures come from StudioSectionXrayGeometry, colours from the
 * telemetry's palette and the temperature ramp in XrayParts. The die's temperature drives the rear
 * wall, heat sink and die, while the power estimate in watts drives memory and SSD. The renderer
 * keeps no state of its own, and each of the three drawing methods saves and restores the painter.
 * Air lanes and edge fades are handed out as data, not painted here.
 */
#include "Norlo/GUI/Xray/StudioSectionXray.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include "Norlo/GUI/Kit/Blur.h"
#include "Norlo/GUI/Kit/Fonts.h"
#include "Norlo/GUI/Kit/Shapes.h"
#include "Norlo/GUI/Xray/StudioSectionXrayGeometry.h"
#include "Norlo/GUI/Xray/XrayGlow.h"
#include "Norlo/GUI/Xray/XrayParts.h"
#include "NorloCore/Localization.h"

namespace norlo {

namespace {

using StudioG = StudioSectionXrayGeometry;
using X = XrayParts;

// A colour at an opacity.

} // namespace

// One instance is built at the first call and shared by every caller, which works because the
// drawing methods are const and keep nothing between calls.
const StudioSectionXray& StudioSectionXray::shared() {
    static const StudioSectionXray renderer;
    return renderer;
}

ChassisLayout StudioSectionXray::layout(int /*fanCount*/) const {
    return ChassisLayout::studioSection();
}

// Painted back to front: the body colour covers the whole canvas first, then the case, and the
// wall, base and port details go on top of it.
void StudioSectionXray::drawChassis(QPainter& p, const ChassisLayout& layout,
                                    const XrayTelemetry& telemetry) const {
    const XrayInk& ink = telemetry.palette();
    p.save();
    p.fillRect(QRectF(0, 0, layout.width, layout.height), ink.body);
    XrayCase::draw(p, StudioG::shell(), ink);
    p.fillPath(continuousRoundedRect(StudioG::lidRect, 8),
               X::vertical(StudioG::lidRect, XrayInk::at(ink.edge, 0.16), XrayInk::at(ink.edge, 0.04)));
    drawRearFace(p, telemetry.soc, ink);
    drawBaseRing(p, layout, ink);
    drawFrontPorts(p, ink);
    QPainterPath floor(QPointF(70, 452));
    floor.lineTo(930, 452);
    p.strokePath(floor, X::pen(XrayInk::at(ink.edge, 0.14), 1));
    p.restore();
}

// The only part of the case that changes with the die's temperature, and so the reason
// caseFollowsHeat() returns true. At a die of 60 °C the holes are coloured for 68 °C.
void StudioSectionXray::drawRearFace(QPainter& p, double soc, const XrayInk& ink) {
    const QRectF backing = StudioG::rearGrid.adjusted(-4, -4, 4, 4);
    const QPainterPath plate = continuousRoundedRect(backing, 10);
    p.fillPath(plate, XrayInk::at(ink.casing, 0.7));
    // All holes go into one path and are filled in a single call; the dots lie apart, so none
    // cancels another under the path's odd-even fill.
    QPainterPath holes;
    for (const QRectF& dot : StudioG::perforations()) {
        holes.addEllipse(dot);
    }
    // The air leaving through the wall takes the wall's warmth.
    p.fillPath(holes, X::ramp(StudioG::rearTemperature(soc), 0.5 * 0.55));
    p.strokePath(plate, X::pen(XrayInk::at(ink.edge, 0.1), 1));
    X::upright(p, {984, StudioG::rearGrid.center().y()}, X::text(L("rear exhaust")), X::system(12),
               ink.label);
}

// Louvres, chevrons and the label's centre all come from the same span, so they move together when
// the layout's intake changes.
void StudioSectionXray::drawBaseRing(QPainter& p, const ChassisLayout& layout, const XrayInk& ink) {
    const auto span = StudioG::baseSpan(layout);
    XrayCase::louvres(p, StudioG::shell(), span, XrayInk::at(ink.cool, 0.5), 4);
    QPainterPath chevrons;
    for (double x : StudioG::chevrons(layout)) {
        // With y pointing down, the tip at 418 lies above the arms at 434, so each chevron points
        // up into the case, the way the lanes rise.
        chevrons.moveTo(x - 13, 434);
        chevrons.lineTo(x, 418);
        chevrons.lineTo(x + 13, 434);
    }
    p.strokePath(chevrons, X::pen(XrayInk::at(ink.cool, 0.5), 2.5, Qt::RoundCap, Qt::RoundJoin));
    X::text(p, {(span.lower + span.upper) / 2, 450}, X::text(L("intake")), X::system(12), ink.label);
}

void StudioSectionXray::drawFrontPorts(QPainter& p, const XrayInk& ink) {
    for (const QRectF& slot : StudioG::frontPorts) {
        const QPainterPath shape = continuousRoundedRect(slot, 4);
        p.fillPath(shape, XrayInk::at(ink.edge, 0.09));
        p.strokePath(shape, X::pen(XrayInk::at(ink.edge, 0.16), 1));
    }
    X::upright(p, {18, 168}, X::text(L("front ports")), X::system(11), ink.label);
}

// The order matters: the pipe begins inside the die and ends 12 units inside the heat sink, so the
// sink and the board are painted later, over its two ends.
void StudioSectionXray::drawFurniture(QPainter& p, const ChassisLayout& /*layout*/,
                                      const XrayTelemetry& telemetry) const {
    const XrayInk& ink = telemetry.palette();
    p.save();
    drawPipe(p, ink);
    drawSink(p, telemetry.soc, ink, telemetry.glows);
    drawBoard(p, telemetry, ink);
    p.restore();
}

// The same curve is stroked three times: 18 wide in the recess colour, 15 wide in metal, which
// leaves a rim of 1.5 on each side, then a faint tint over the metal. It runs from (586, 281) to
// the junction at (712, 286).
void StudioSectionXray::drawPipe(QPainter& p, const XrayInk& ink) {
    const QRectF die = StudioG::dieRect;
    const QPointF junction = StudioG::pipeJunction;
    QPainterPath pipe(QPointF(die.right() - 24, die.center().y()));
    pipe.cubicTo(QPointF(die.right() + 70, die.center().y()), junction + QPointF(-60, 6), junction);
    p.strokePath(pipe, X::pen(XrayInk::at(ink.recess, 0.9), 18, Qt::RoundCap));
    QLinearGradient metal(QPointF(die.right(), die.center().y()), junction);
    metal.setStops(X::copper());
    p.strokePath(pipe, X::pen(metal, 15, Qt::RoundCap));
    p.strokePath(pipe, X::pen(XrayInk::at(ink.edge, 0.12), 15, Qt::RoundCap));
}

// Layers build up from the recess through heat, glow and fins to the top highlight. All of them
// use the sink's own temperature, 11.2 above the die's.
void StudioSectionXray::drawSink(QPainter& p, double soc, const XrayInk& ink, XrayGlowCache* glows) {
    const QRectF sink = StudioG::sinkRect;
    const double t = StudioG::sinkTemperature(soc);
    p.fillRect(sink, ink.recess);
    // The warmth spreads from where the pipe enters and is gone 260 units away, just short of the
    // far top corner, which lies about 284 away.
    QRadialGradient heat(StudioG::pipeJunction, 260, StudioG::pipeJunction, 10);
    heat.setColorAt(0, X::ramp(t, 0.22));
    heat.setColorAt(1, Qt::transparent);
    p.fillRect(sink, heat);
    const QRectF glow = sink.adjusted(8, 10, -8, -10);
    XrayGlow::paint(
        p, glows, 18, StudioG::sinkGlow(t), glow, X::ramp(t),
        [&](QPainter& layer, const QColor& colour) { layer.fillRect(glow, XrayInk::at(colour, 0.85)); });
    QPainterPath fins;
    for (double x : StudioG::fins()) {
        fins.moveTo(x, sink.top() + 4);
        fins.lineTo(x, sink.bottom() - 4);
    }
    // The fins form one path, so a single gradient runs across the whole stack from the pipe to
    // the far top corner instead of starting again at each fin. With the die at 60 °C its stops
    // stand for 75.2, 71.2 and 59.2 °C.
    QLinearGradient metal(StudioG::pipeJunction, sink.topRight());
    metal.setColorAt(0, X::lift(X::ramp(t + 4), 0.2));
    metal.setColorAt(0.45, X::ramp(t, 0.94));
    metal.setColorAt(1, XrayInk::at(X::shade(X::ramp(t - 12), 0.26), 0.85));
    p.strokePath(fins, X::pen(metal, 2));
    const QRectF band(sink.left(), sink.top(), sink.width(), 22);
    QLinearGradient top(QPointF(band.center().x(), band.top()), QPointF(band.center().x(), band.bottom()));
    top.setColorAt(0, XrayInk::at(ink.edge, 0.14));
    top.setColorAt(1, Qt::transparent);
    p.fillRect(band, top);
    // Stroked last because half of the line's width falls inside the sink, where a later fill
    // would cover it.
    QPainterPath outline;
    outline.addRect(sink);
    p.strokePath(outline, X::pen(XrayInk::at(ink.edge, 0.22), 1));
}

void StudioSectionXray::drawBoard(QPainter& p, const XrayTelemetry& telemetry, const XrayInk& ink) {
    const double t = telemetry.soc;
    const QRectF board = StudioG::boardRect;
    const QPainterPath plate = continuousRoundedRect(board, 5);
    p.fillPath(plate, ink.boardPlate);
    p.fillRect(QRectF(board.left(), board.top(), board.width(), 3), XrayInk::at(ink.edge, 0.18));
    p.strokePath(plate, X::pen(XrayInk::at(ink.edge, 0.12), 1));

    const QRectF die = StudioG::dieRect;
    // The glow reaches 34 units past the die on each side and so overlaps the memory chips. It has
    // to come before the die and the chips, which are then drawn over it.
    X::glowEllipse(p, die.adjusted(-34, -22, 34, 22), die.center(), 6, 130, t, 22, StudioG::dieGlow(t),
                   telemetry.glows);
    const QPainterPath dieShape = continuousRoundedRect(die, 8);
    X::dieFill(p, dieShape, die.center() - QPointF(0, 4), 4, 116, t);
    X::dieRim(p, dieShape, die, t, 0.5, 0.28);
    X::gloss(p, QRectF(die.left() + 3, die.top() + 2, die.width() - 6, 14), 6);

    // Memory and SSD follow the power estimate, not the die: 30 W gives 55 °C and 42 °C.
    const double memory = StudioG::memoryTemperature(telemetry.watts);
    for (const QRectF& chip : StudioG::memRects) {
        X::package(p, chip, 5, memory);
    }
    X::package(p, StudioG::ssdRect, 6, StudioG::ssdTemperature(telemetry.watts));
}

// Temperatures are worked out again with the same geometry functions the parts were painted with,
// so each number agrees with its part's colour. The ramp is always given °C; only the text follows
// the telemetry's unit.
void StudioSectionXray::drawLabels(QPainter& p, const ChassisLayout& /*layout*/,
                                   const XrayTelemetry& telemetry) const {
    const XrayInk& ink = telemetry.palette();
    const double t = telemetry.soc;
    p.save();
    const QRectF plate = StudioG::sinkPlate;
    const QPainterPath shape = continuousRoundedRect(plate, 8);
    p.fillPath(shape, XrayInk::at(ink.well, 0.88));
    p.strokePath(shape, X::pen(XrayInk::at(ink.edge, 0.12), 1));
    X::text(p, {plate.center().x(), plate.top() + 15}, X::text(L("heatsink")), X::system(11), ink.label);
    const double sink = StudioG::sinkTemperature(t);
    X::text(p, {plate.center().x(), plate.bottom() - 14}, X::temperature(telemetry, sink, 1),
            Fonts::mono(15, QFont::Medium), X::ramp(sink));

    const QRectF die = StudioG::dieRect;
    // Name and reading both lie on the die, so their ink is chosen from the die's temperature to
    // suit the fill beneath.
    const QColor onDie = X::partInk(t);
    X::text(p, {die.center().x() - 34, die.center().y() + 2}, X::text(L("SoC")),
            X::system(13, QFont::DemiBold), onDie);
    X::text(p, {die.center().x() + 32, die.center().y() + 2}, X::temperature(telemetry, t, 1),
            Fonts::mono(16, QFont::Medium), onDie);
    // One line below the board serves both memory chips, since they are painted from the same
    // value.
    X::text(
        p, {die.center().x(), StudioG::boardRect.bottom() + 16},
        X::text(L("memory %@", {X::reading(telemetry.unit, StudioG::memoryTemperature(telemetry.watts), 1)})),
        X::system(11), ink.label);
    const QRectF ssd = StudioG::ssdRect;
    X::text(p, {ssd.left() + 30, ssd.center().y()}, X::text(L("SSD")), X::system(11), ink.onCoolPart);
    const double drive = StudioG::ssdTemperature(telemetry.watts);
    X::text(p, {ssd.right() - 40, ssd.center().y()}, X::temperature(telemetry, drive, 1),
            Fonts::mono(13, QFont::Medium), X::ramp(drive));
    // This figure is the fixed intake constant, not a measurement, so only its unit can change.
    X::text(p, {132, 424}, X::text(L("%@ in", {X::reading(telemetry.unit, StudioG::intakeAir, 0)})),
            Fonts::mono(14, QFont::Normal), ink.coolLabel);
    p.restore();
}

// The lanes are fixed coordinates that ignore the layout, so moving a rotor in the layout also
// means editing the lane tables.
std::vector<XrayPath> StudioSectionXray::lanes(const ChassisLayout& /*layout*/, int seat) const {
    return StudioG::lanes(seat);
}

std::vector<XrayFade> StudioSectionXray::fades(const ChassisLayout& layout) const {
    return StudioG::fades(layout);
}

} // namespace norlo
