/*
 * Paints the generic chassis in three passes over one layout. The chassis pass fills the canvas
 * and lays down vents and heat pipes, the furniture pass puts the fin stack or spreader plate, the
 * SoC package and the memory chips over them, and the label pass writes on top, so they must run
 * in that order. Positions come from NeutralXrayGeometry, and the passes ask it again for the deck
 * height to stay aligned. The renderer adds no fields; the glow cache arrives through the
 * telemetry.
 */
#include "Norlo/GUI/Xray/NeutralXray.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include "Norlo/GUI/Kit/Blur.h"
#include "Norlo/GUI/Kit/Fonts.h"
#include "Norlo/GUI/Kit/Shapes.h"
#include "Norlo/GUI/Xray/LaptopDrawing.h"
#include "Norlo/GUI/Xray/NeutralXrayGeometry.h"
#include "Norlo/GUI/Xray/XrayGlow.h"
#include "Norlo/GUI/Xray/XrayParts.h"
#include "NorloCore/Localization.h"

namespace norlo {

namespace {

using NeutralG = NeutralXrayGeometry;
using X = XrayParts;

constexpr double intakeAir = 24;
// Added to the SoC temperature to colour the fin stack: 60 °C gives a stack drawn at 70.4 °C. It
// is an assumed difference, not a reading.
constexpr double stackWarmer = 10.4;

} // namespace

const NeutralXray& NeutralXray::shared() {
    static const NeutralXray renderer;
    return renderer;
}

ChassisLayout NeutralXray::layout(int fanCount) const {
    return ChassisLayout::neutral(fanCount);
}

void NeutralXray::drawChassis(QPainter& p, const ChassisLayout& layout,
                              const XrayTelemetry& telemetry) const {
    const XrayInk& ink = telemetry.palette();
    p.save();
    p.fillRect(QRectF(0, 0, layout.width, layout.height), ink.body);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(XrayInk::at(ink.edge, 0.12), 1.5));
    p.drawPath(continuousRoundedRect(QRectF(24, 24, layout.width - 48, layout.height - 48), 28));
    // Without seats the machine is drawn as fanless: vents, air captions and pipes are left out
    // here, and drawFurniture draws the spreader plate instead of the stack.
    if (!layout.seats.empty()) {
        LaptopDrawing::text(p, {500, 40}, X::text(L("exhaust")), LaptopDrawing::system(12), ink.label);
        QPainterPath vents;
        vents.moveTo(60, 64);
        vents.lineTo(940, 64);
        vents.moveTo(60, 486);
        vents.lineTo(940, 486);
        QPen dashed(XrayInk::at(ink.cool, 0.45), 7, Qt::CustomDashLine, Qt::RoundCap, Qt::MiterJoin);
        // A dash is 12 long and a gap 16; the round caps add 3.5 at each end, so the eye sees 19
        // and 9.
        dashed.setDashPattern({12.0 / 7, 16.0 / 7}); // in pen widths
        p.strokePath(vents, dashed);
        X::text(p, {64, 464}, X::text(L("intake")), X::system(12), ink.label, XrayParts::Anchor::leading);
        X::text(p, {936, 464}, X::text(L("%@ in", {X::reading(telemetry.unit, intakeAir, 0)})),
                Fonts::mono(15, QFont::Normal), ink.coolLabel, XrayParts::Anchor::trailing);
        // The cooler's pipes stay copper whatever the heat: they lie under the heated parts with the case.
        drawPipes(p, layout, ink);
    }
    p.restore();
}

void NeutralXray::drawFurniture(QPainter& p, const ChassisLayout& layout,
                                const XrayTelemetry& telemetry) const {
    const XrayInk& ink = telemetry.palette();
    const double t = telemetry.soc;
    p.save();
    if (!layout.seats.empty()) {
        drawCooler(p, layout, t, telemetry.glows);
    } else {
        drawSpreader(p, t, ink, telemetry.glows);
    }
    const double d = NeutralG::deck(layout);
    const QPointF centre(500, d + 35);
    // The strength is 0.30 up to 45 °C and 0.68 from 90 °C; at 63 °C it is 0.4 * 0.38 + 0.30 =
    // 0.452. The box passed in reaches 40 beyond the ellipse on each side, which leaves room for
    // the glow to spread.
    XrayGlow::paint(p, telemetry.glows, 16, NeutralG::glow(t, 0.38, 0.30),
                    QRectF(396, d, 208, 78).adjusted(-40, -40, 40, 40), X::ramp(t),
                    [&](QPainter& layer, const QColor& colour) {
                        QRadialGradient glow(centre, 116, centre, 8);
                        glow.setColorAt(0, XrayInk::at(colour, 0.9));
                        glow.setColorAt(1, XrayInk::at(colour, 0));
                        layer.setPen(Qt::NoPen);
                        layer.setBrush(glow);
                        layer.drawEllipse(QRectF(396, d, 208, 78));
                    });
    const QPainterPath package = continuousRoundedRect(QRectF(420, d + 2, 160, 66), 12);
    QRadialGradient fill(centre, 108, centre, 4);
    fill.setColorAt(0, X::lift(X::ramp(t), 0.34));
    fill.setColorAt(0.58, X::ramp(t));
    fill.setColorAt(1, X::shade(X::ramp(t), 0.30));
    p.fillPath(package, fill);
    QLinearGradient rim(QPointF(500, d + 2), QPointF(500, d + 68));
    rim.setColorAt(0, X::lift(X::ramp(t), 0.5));
    rim.setColorAt(1, X::shade(X::ramp(t), 0.28));
    p.strokePath(package, QPen(QBrush(rim), 1));
    QLinearGradient gloss(QPointF(500, d + 4), QPointF(500, d + 30));
    gloss.setColorAt(0, QColor(255, 255, 255, 51));
    gloss.setColorAt(1, Qt::transparent);
    p.fillPath(continuousRoundedRect(QRectF(423, d + 4, 154, 26), 10), gloss);

    // Estimated from the power draw rather than measured. drawLabels calls the same function,
    // which keeps chip colour and caption in agreement.
    const double memory = NeutralG::memoryTemperature(telemetry.watts);
    const auto chips = NeutralG::chips(layout);
    for (double x : chips.lefts) {
        const QPainterPath chip = continuousRoundedRect(QRectF(x, d + 12, chips.width, 40), 6);
        QLinearGradient g(QPointF(x + chips.width / 2, d + 12), QPointF(x + chips.width / 2, d + 52));
        g.setColorAt(0, XrayInk::at(X::lift(X::ramp(memory), 0.16), 0.55));
        g.setColorAt(1, X::ramp(memory, 0.3));
        p.fillPath(chip, g);
        p.strokePath(chip, QPen(X::ramp(memory, 0.75), 1));
    }
    p.restore();
}

void NeutralXray::drawPipes(QPainter& p, const ChassisLayout& layout, const XrayInk& ink) {
    const auto cooler = NeutralG::cooler(layout);
    if (!cooler) {
        return;
    }
    const double d = NeutralG::deck(layout);
    if (cooler->uPipe) {
        const QPainterPath pipe = NeutralG::uPipe(*cooler, d);
        // The gradient spans the pipe's 32 units of thickness around its flat run at d - 4, the
        // same y that uPipe uses. Higher up, the rising arms take the first copper stop, because a
        // gradient pads beyond its ends.
        QLinearGradient metal(QPointF(500, d - 4 - 16), QPointF(500, d - 4 + 16));
        metal.setStops(X::copper());
        p.strokePath(pipe, QPen(QBrush(metal), 32, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.strokePath(pipe, QPen(XrayInk::at(ink.edge, 0.12), 32, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    } else {
        const auto [left, right] = NeutralG::twinPipes(*cooler, d);
        for (const QPainterPath& pipe : {left, right}) {
            // The 12 wide stroke in the casing colour goes first, so 2 units of it stay visible on
            // each side of the 8 wide copper.
            p.strokePath(pipe, QPen(ink.casing, 12, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin));
            // This gradient follows the pipe from its first point at the package to its last at
            // the stack, so the copper stops spread along the length, not across the thickness.
            QLinearGradient metal(pipe.elementAt(0), pipe.currentPosition());
            metal.setStops(X::copper());
            p.strokePath(pipe, QPen(QBrush(metal), 8, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin));
        }
    }
}

void NeutralXray::drawCooler(QPainter& p, const ChassisLayout& layout, double t, XrayGlowCache* glows) {
    const auto cooler = NeutralG::cooler(layout);
    if (!cooler) {
        return;
    }
    // The stack is painted over the pipes of drawChassis, whose end points lie 2 or 4 units inside
    // its bottom edge, so no gap shows at the join.
    const QRectF r = cooler->stack;
    const double tc = t + stackWarmer;
    const QRectF glowRect = r.adjusted(-8, -5, 8, 5);
    XrayGlow::paint(
        p, glows, 16, NeutralG::glow(tc, 0.3, 0.24), glowRect.adjusted(-40, -40, 40, 40), X::ramp(tc),
        [&](QPainter& layer, const QColor& colour) { layer.fillRect(glowRect, XrayInk::at(colour, 0.75)); });
    const QPainterPath body = continuousRoundedRect(r, 8);
    QLinearGradient fill(QPointF(r.center().x(), r.top()), QPointF(r.center().x(), r.bottom()));
    fill.setColorAt(0, X::ramp(tc, 0.34));
    fill.setColorAt(1, XrayInk::at(X::shade(X::ramp(tc), 0.32), 0.8));
    p.fillPath(body, fill);
    QPainterPath fins;
    // Fins stand 11 apart and at least 11 from either side. A stack from 300 to 700 gets them from
    // 311 to 685, which leaves 15 at the right.
    for (double x = r.left() + 11; x <= r.right() - 11; x += 11) {
        fins.moveTo(x, r.top() + 5);
        fins.lineTo(x, r.bottom() - 5);
    }
    XrayGlow::tinted(p, glows, r, XrayInk::at(X::shade(X::ramp(tc), 0.55), 0.5),
                     [&](QPainter& layer, const QColor& colour) {
                         layer.strokePath(fins, QPen(colour, 2, Qt::SolidLine, Qt::RoundCap));
                     });
    p.strokePath(body, QPen(X::ramp(tc, 0.6), 1));
}

void NeutralXray::drawSpreader(QPainter& p, double t, const XrayInk& ink, XrayGlowCache* glows) {
    const QRectF plate(300, 208, 400, 244);
    const QPainterPath shape = continuousRoundedRect(plate, 18);
    // Only the strength of this glow follows the temperature, from 0.34 up to 0.58; the colours of
    // the plate and its rim do not depend on it.
    XrayGlow::paint(
        p, glows, 18, NeutralG::glow(t, 0.24, 0.34), plate.adjusted(-40, -40, 40, 40), ink.warm,
        [&](QPainter& layer, const QColor& colour) { layer.fillPath(shape, XrayInk::at(colour, 0.5)); });
    QRadialGradient fill(QPointF(500, 330), 180, QPointF(500, 330), 10);
    fill.setColorAt(0, XrayInk::at(ink.warm, 0.3));
    fill.setColorAt(1, XrayInk::at(ink.warm, 0.1));
    p.fillPath(shape, fill);
    QLinearGradient rim(QPointF(500, 208), QPointF(500, 452));
    rim.setColorAt(0, QColor(240, 206, 142, 140));
    rim.setColorAt(1, XrayInk::at(ink.warm, 0.28));
    p.strokePath(shape, QPen(QBrush(rim), 1));
    LaptopDrawing::text(p, {500, 190}, X::text(L("heat spreader")), Fonts::mono(12, QFont::Normal),
                        QColor(185, 143, 79));
}

void NeutralXray::drawLabels(QPainter& p, const ChassisLayout& layout, const XrayTelemetry& telemetry) const {
    const XrayInk& ink = telemetry.palette();
    const double t = telemetry.soc;
    const double d = NeutralG::deck(layout);
    // Both text colours are dark because the text lies on the coloured package. The brown one
    // applies above 70, so exactly 70 still gets the blue one.
    const QColor k = t > 70 ? QColor(27, 18, 6) : QColor(8, 34, 46);
    p.save();
    LaptopDrawing::text(p, {500, d + 21}, X::text(L("SoC")), LaptopDrawing::system(15, QFont::DemiBold), k);
    LaptopDrawing::text(p, {500, d + 47}, X::temperature(telemetry, t, 1), Fonts::mono(19, QFont::Medium), k);
    // This backing starts 2 below the package and is centred on d + 84, the y at which the caption
    // is placed, so the two must move together.
    p.fillPath(continuousRoundedRect(QRectF(418, d + 70, 164, 28), 7), XrayInk::at(ink.body, 0.86));
    LaptopDrawing::text(
        p, {500, d + 84},
        X::text(
            L("memory %@", {X::reading(telemetry.unit, NeutralG::memoryTemperature(telemetry.watts), 1)})),
        LaptopDrawing::system(12), ink.label);
    p.restore();
}

} // namespace norlo
