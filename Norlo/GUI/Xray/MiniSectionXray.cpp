/*
 * Paints a cutaway of a small computer case in fixed canvas units, from the shell and its vents to
 * the radiator, power supply and logic board. The work is split into passes that lie over one
 * another: drawChassis for the case, drawFurniture for the parts inside, drawLabels for the text
 * on them. drawChassis reads only the palette from the telemetry, so its result does not depend on
 * temperature. The other two take the die and radiator from the soc reading, and the memory and
 * drive from watts. Air lanes, their shading and the fades are returned as data rather than
 * painted here.
 */
#include "Norlo/GUI/Xray/MiniSectionXray.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include "Norlo/GUI/Kit/Blur.h"
#include "Norlo/GUI/Kit/Fonts.h"
#include "Norlo/GUI/Kit/Shapes.h"
#include "Norlo/GUI/Xray/MiniSectionXrayGeometry.h"
#include "Norlo/GUI/Xray/XrayGlow.h"
#include "Norlo/GUI/Xray/XrayParts.h"
#include "NorloCore/Localization.h"

namespace norlo {

namespace {

using MiniG = MiniSectionXrayGeometry;
using X = XrayParts;
using Anchor = XrayParts::Anchor;

// A colour at an opacity.

} // namespace

// Built on the first call and shared from then on; the drawing methods are const and take what
// varies between frames as arguments.
const MiniSectionXray& MiniSectionXray::shared() {
    static const MiniSectionXray renderer;
    return renderer;
}

// The fan count is ignored: any number gives the same chassis.
ChassisLayout MiniSectionXray::layout(int /*fanCount*/) const {
    return ChassisLayout::miniSection();
}

void MiniSectionXray::drawChassis(QPainter& p, const ChassisLayout& layout,
                                  const XrayTelemetry& telemetry) const {
    const XrayInk& ink = telemetry.palette();
    p.save();
    p.fillRect(QRectF(0, 0, layout.width, layout.height), ink.body);
    XrayCase::drawPlinth(p, MiniG::shell(), ink);
    const QRectF caseRect = MiniG::shell().rect;
    const QPainterPath shell = continuousRoundedRect(caseRect, 30);
    p.fillPath(shell, X::vertical(caseRect, ink.metalHi, ink.metalLo));
    p.strokePath(shell, X::pen(XrayInk::at(ink.edge, 0.2), 1.5));
    const QPainterPath lid = continuousRoundedRect(MiniG::lidRect, 9);
    p.fillPath(lid, X::vertical(MiniG::lidRect, XrayInk::at(ink.edge, 0.24), XrayInk::at(ink.edge, 0.07)));
    p.strokePath(lid, X::pen(XrayInk::at(ink.edge, 0.16), 1));
    drawRearPorts(p, ink);
    drawBase(p, layout, ink);
    p.restore();
    // The heat pipe and the radiator's well keep their look whatever the heat: they lie under the heated
    // parts with the case.
    p.save();
    drawHeatPipe(p, ink);
    // Filled after the pipe, so the recess paints over whatever part of the pipe reaches inside
    // the radiator's outline.
    p.fillPath(MiniG::radiatorOutline(), ink.recess);
    p.restore();
}

void MiniSectionXray::drawRearPorts(QPainter& p, const XrayInk& ink) {
    const QRectF wall = MiniG::portWall;
    const QPainterPath shape = continuousRoundedRect(wall, 12);
    p.fillPath(shape, XrayInk::at(ink.recess, 0.92));
    p.strokePath(shape, X::pen(XrayInk::at(ink.edge, 0.16), 1));
    // The slots are gathered into one path so that a single fill and a single outline serve them
    // all, however many the geometry gives.
    QPainterPath cuts;
    for (const QRectF& slot : MiniG::portSlots()) {
        cuts.addPath(continuousRoundedRect(slot, 5));
    }
    p.fillPath(cuts, XrayInk::at(ink.well, 0.8));
    p.strokePath(cuts, X::pen(XrayInk::at(ink.label, 0.42), 1));
    X::upright(p, {wall.right() - 14, wall.center().y()}, X::text(L("rear ports")), X::system(12), ink.label);
}

void MiniSectionXray::drawBase(QPainter& p, const ChassisLayout& layout, const XrayInk& ink) {
    const auto in = MiniG::intakeSpan(layout);
    const auto out = MiniG::exhaustSpan(layout);
    XrayCase::louvres(p, MiniG::shell(), in, XrayInk::at(ink.cool, 0.5), 4);
    XrayCase::louvres(p, MiniG::shell(), out, XrayInk::at(ink.warm, 0.5), 4);
    QPainterPath floor(QPointF(80, 414));
    floor.lineTo(960, 414);
    p.strokePath(floor, X::pen(XrayInk::at(ink.label, 0.3), 2, Qt::RoundCap));
    // Each chevron points up into the case: for x = 200 it runs (211, 394), (200, 381), (189,
    // 394). It stays above the floor line at 414, with the word centred at 406 between them.
    QPainterPath chevrons;
    for (double x : MiniG::intakeChevrons(layout)) {
        chevrons.moveTo(x + 11, 394);
        chevrons.lineTo(x, 381);
        chevrons.lineTo(x - 11, 394);
    }
    p.strokePath(chevrons, X::pen(XrayInk::at(ink.cool, 0.5), 2.2, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath arrows;
    for (double x : MiniG::exhaustArrows(layout)) {
        // The shaft falls to the right, 10.8 across and 14.4 down, which is 18 long and centred on
        // (x, 389). Both barbs start again from the tip and are about 9.7 long, so moving the tip
        // alone would make the head lopsided.
        const QPointF tip(x + 5.4, 396.2);
        arrows.moveTo(x - 5.4, 381.8);
        arrows.lineTo(tip);
        arrows.moveTo(tip);
        arrows.lineTo(x - 3.8, 393.1);
        arrows.moveTo(tip);
        arrows.lineTo(x + 5.0, 386.5);
    }
    p.strokePath(arrows, X::pen(XrayInk::at(ink.warm, 0.55), 2.2, Qt::RoundCap, Qt::RoundJoin));
    X::text(p, {(in.lower + in.upper) / 2, 406}, X::text(L("intake")), X::system(11),
            XrayInk::at(ink.coolLabel, 0.9));
    X::text(p, {(out.lower + out.upper) / 2, 406}, X::text(L("exhaust")), X::system(11),
            XrayInk::at(ink.warm, 0.85));
}

// The radiator's temperature is the die's plus a fixed offset. drawRadiator subtracts the same
// offset to get the die's back for its glow, so it must be passed exactly this sum.
void MiniSectionXray::drawFurniture(QPainter& p, const ChassisLayout& /*layout*/,
                                    const XrayTelemetry& telemetry) const {
    const XrayInk& ink = telemetry.palette();
    p.save();
    drawRadiator(p, telemetry.soc + MiniG::radiatorOffset, ink, telemetry.glows);
    drawSupply(p, ink);
    drawBoard(p, telemetry, ink);
    p.restore();
}

void MiniSectionXray::drawHeatPipe(QPainter& p, const XrayInk& ink) {
    QPainterPath pipe(QPointF(580, 132));
    pipe.cubicTo(648, 128, 700, 130, 760, 134);
    pipe.cubicTo(816, 136, 852, 190, MiniG::pipeJunction.x(), MiniG::pipeJunction.y());
    // The same path is stroked three times: the 19-wide recess goes first and shows as a 3-unit
    // rim on either side of the 13-wide copper, then a faint sheen covers the copper.
    p.strokePath(pipe, X::pen(XrayInk::at(ink.recess, 0.9), 19, Qt::RoundCap, Qt::RoundJoin));
    // The gradient runs straight down over 13 units, the pipe's width, and so shades the level
    // stretch across its thickness. Below y = 141 the last stop carries on, leaving the descending
    // bend in one colour.
    QLinearGradient metal(QPointF(700, 128), QPointF(700, 141));
    metal.setStops(X::copper());
    p.strokePath(pipe, X::pen(metal, 13, Qt::RoundCap, Qt::RoundJoin));
    p.strokePath(pipe, X::pen(XrayInk::at(ink.edge, 0.12), 13, Qt::RoundCap, Qt::RoundJoin));
}

void MiniSectionXray::drawRadiator(QPainter& p, double tr, const XrayInk& ink, XrayGlowCache* glows) {
    const QPainterPath outline = MiniG::radiatorOutline();
    // Full strength within 6 units of the pipe's junction, fading to nothing at 170, so the warmth
    // seems to spread from where the pipe arrives.
    QRadialGradient heat(MiniG::pipeJunction, 170, MiniG::pipeJunction, 6);
    heat.setColorAt(0, X::ramp(tr, 0.2));
    heat.setColorAt(1, Qt::transparent);
    p.fillPath(outline, heat);
    // The glow's opacity follows the die's temperature, of which the radiator's is a fixed offset.
    XrayGlow::paint(
        p, glows, 16, MiniG::radiatorGlow(tr - MiniG::radiatorOffset), outline.boundingRect(), X::ramp(tr),
        [&](QPainter& layer, const QColor& colour) { layer.fillPath(outline, XrayInk::at(colour, 0.7)); });
    // The fins and the shadow band are drawn as plain lines and a rectangle larger than needed;
    // this clip trims them to the radiator's shape.
    p.save();
    p.setClipPath(outline, Qt::IntersectClip);
    QPainterPath fins;
    // 22 fins, 7 units apart, from x = 806 to 953.
    for (int k = 0; k < 22; ++k) {
        const double x = 806 + 7.0 * k;
        fins.moveTo(x, 188);
        fins.lineTo(x, 364);
    }
    // The metal cools away from the junction: with tr = 60 the stops take the ramp's colours for
    // 64, 60 and 50, the first lightened and the last darkened and thinned.
    QLinearGradient metal(MiniG::pipeJunction, QPointF(952, 356));
    metal.setColorAt(0, X::lift(X::ramp(tr + 4), 0.22));
    metal.setColorAt(0.45, X::ramp(tr, 0.92));
    metal.setColorAt(1, XrayInk::at(X::shade(X::ramp(tr - 10), 0.24), 0.8));
    p.strokePath(fins, X::pen(metal, 2));
    QLinearGradient shadow(QPointF(860, 194), QPointF(860, 212));
    shadow.setColorAt(0, XrayInk::at(ink.edge, 0.16));
    shadow.setColorAt(1, Qt::transparent);
    p.fillRect(QRectF(796, 194, 170, 18), shadow);
    p.restore();
    // Stroked after the clip is lifted; under it the outer half of the line would be cut off.
    p.strokePath(outline, X::pen(XrayInk::at(ink.edge, 0.22), 1));
}

void MiniSectionXray::drawSupply(QPainter& p, const XrayInk& ink) {
    const QRectF psu = MiniG::psuRect;
    const QPainterPath shape = continuousRoundedRect(psu, 9);
    p.fillPath(shape, X::vertical(psu, ink.metalHi, ink.metalLo));
    p.strokePath(shape, X::pen(XrayInk::at(ink.edge, 0.18), 1));
    QPainterPath slits;
    // Gives seven slits, at 14, 22 and so on to 62 from the left edge; the next, at 70, is past
    // the limit. The label is shifted 32 right of centre to leave them room.
    for (double x = psu.left() + 14; x <= psu.left() + 66; x += 8) {
        slits.moveTo(x, psu.top() + 9);
        slits.lineTo(x, psu.bottom() - 9);
    }
    p.strokePath(slits, X::pen(XrayInk::at(ink.edge, 0.1), 2));
    X::text(p, {psu.center().x() + 32, psu.center().y()}, X::text(L("power supply")), X::system(12),
            ink.label);
}

void MiniSectionXray::drawBoard(QPainter& p, const XrayTelemetry& telemetry, const XrayInk& ink) {
    const double t = telemetry.soc;
    const QRectF board = MiniG::boardRect;
    const QPainterPath plate = continuousRoundedRect(board, 5);
    p.fillPath(plate, X::vertical(board, ink.boardPlate, ink.recess));
    p.strokePath(plate, X::pen(XrayInk::at(ink.edge, 0.18), 1));
    p.fillPath(continuousRoundedRect(QRectF(board.left() + 2, board.top() + 1, board.width() - 4, 4), 2),
               XrayInk::at(ink.edge, 0.1));

    const QRectF die = MiniG::dieRect;
    // The glow comes before the die, which then covers its middle and leaves the halo showing
    // around the edge. Fill, rim and gloss follow in that order, each lying over the one before.
    X::glowEllipse(p, die.adjusted(-30, -22, 30, 22), die.center(), 6, 104, t, 24, MiniG::dieGlow(t),
                   telemetry.glows);
    const QPainterPath dieShape = continuousRoundedRect(die, 8);
    X::dieFill(p, dieShape, die.center() - QPointF(0, 4), 4, 82, t);
    X::dieRim(p, dieShape, die, t, 0.5, 0.28);
    X::gloss(p, QRectF(die.left() + 3, die.top() + 2, die.width() - 6, 11), 5);

    // Follows the power drawn, not the die's temperature. drawLabels calls the same function with
    // the same watts, so the chips' colour and the printed figure agree; a change to the source
    // here must be made there too.
    const double memory = MiniG::memoryTemperature(telemetry.watts);
    for (const QRectF& chip : MiniG::memRects) {
        X::package(p, chip, 5, memory);
    }
    X::package(p, MiniG::ssdRect, 7, MiniG::ssdTemperature(telemetry.watts));
}

// Works the temperatures out again from the same telemetry instead of receiving them from
// drawFurniture, so both passes must be given the same readings to match.
void MiniSectionXray::drawLabels(QPainter& p, const ChassisLayout& /*layout*/,
                                 const XrayTelemetry& telemetry) const {
    const XrayInk& ink = telemetry.palette();
    const double t = telemetry.soc;
    const double tr = t + MiniG::radiatorOffset;
    p.save();
    const QRectF plate = MiniG::sinkPlate;
    const QPainterPath shape = continuousRoundedRect(plate, 8);
    p.fillPath(shape, XrayInk::at(ink.well, 0.88));
    p.strokePath(shape, X::pen(XrayInk::at(ink.edge, 0.12), 1));
    X::text(p, {plate.center().x(), plate.top() + 12}, X::text(L("heatsink")), X::system(11), ink.label);
    X::text(p, {plate.center().x(), plate.bottom() - 12}, X::temperature(telemetry, tr, 1),
            Fonts::mono(15, QFont::Medium), X::ramp(tr));

    const QRectF die = MiniG::dieRect;
    // The ink is chosen from the die's temperature because the die's own fill changes with it; the
    // name and the figure share it.
    const QColor onDie = X::partInk(t);
    X::text(p, {die.left() + 14, die.center().y()}, X::text(L("SoC")), X::system(13, QFont::DemiBold), onDie,
            Anchor::leading);
    X::text(p, {die.right() - 12, die.center().y()}, X::temperature(telemetry, t, 1),
            Fonts::mono(15, QFont::Medium), onDie, Anchor::trailing);
    const QRectF board = MiniG::boardRect;
    X::text(p, {board.left() + 14, board.center().y()}, X::text(L("logic board")), X::system(11), ink.label,
            Anchor::leading);
    // Centred over the span of both chips: edges at 400 and 650 would put it at 525. This takes
    // the first rectangle as the left one. The reading is passed as an argument, not appended, so
    // a translation can place it where its grammar wants.
    X::text(
        p, {(MiniG::memRects[0].left() + MiniG::memRects[1].right()) / 2, board.center().y()},
        X::text(L("memory %@", {X::reading(telemetry.unit, MiniG::memoryTemperature(telemetry.watts), 1)})),
        X::system(12), ink.label);
    const QRectF ssd = MiniG::ssdRect;
    const double drive = MiniG::ssdTemperature(telemetry.watts);
    X::text(p, {ssd.left() + 14, ssd.center().y()}, X::text(L("SSD")), X::system(11), ink.onCoolPart,
            Anchor::leading);
    X::text(p, {ssd.right() - 12, ssd.center().y()}, X::temperature(telemetry, drive, 1),
            Fonts::mono(13, QFont::Medium), X::ramp(drive), Anchor::trailing);
    // The intake air is a constant of the geometry, not a reading from the telemetry, so this
    // figure changes only with the unit and the language.
    X::text(p, {70, 390}, X::text(L("%@ in", {X::reading(telemetry.unit, MiniG::intakeAir, 0)})),
            Fonts::mono(15, QFont::Normal), ink.coolLabel);
    p.restore();
}

std::vector<XrayPath> MiniSectionXray::lanes(const ChassisLayout& layout, int seat) const {
    return MiniG::lanes(layout, seat);
}

// The seat is ignored, so lanes from different seats share one gradient line and change colour at
// the same places across the case.
XrayLaneShading MiniSectionXray::laneShading(const ChassisLayout& layout, int /*seat*/,
                                             const XrayInk& ink) const {
    const auto [from, to] = MiniG::shadingLine(layout);
    // The middle ink sits at 0.42, a little before halfway, so the turn to warm takes up the
    // longer part of the line.
    return {from, to, {{0, ink.cool}, {0.42, ink.laneMid}, {1, ink.warm}}};
}

std::vector<XrayFade> MiniSectionXray::fades(const ChassisLayout& layout) const {
    return MiniG::fades(layout);
}

} // namespace norlo
