/*
 * Draws the laptop's case, board, heat pipe, heatsinks and fan seats in canvas units, 1000 wide
 * and 660 high. A LaptopScene's temperature becomes estimated part temperatures, ramp() turns
 * those into colours, and the draw methods paint shapes and texts with them. Texts can be painted
 * with their parts or later through drawFigures, which uses the same list from figures(). look()
 * gathers the values that decide how a scene appears, so that two scenes can be compared without
 * painting either. heatAreas() and seatAreas() repeat the geometry of the draw methods as
 * rectangles, so a part that moves or grows has to change in both places.
 */
#include "Norlo/GUI/Xray/LaptopDrawing.h"
#include "Norlo/GUI/Kit/Angles.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <QApplication>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include "Norlo/GUI/Kit/Blur.h"
#include "Norlo/GUI/Kit/Fonts.h"
#include "Norlo/GUI/Kit/Shapes.h"
#include "Norlo/GUI/Xray/XrayRecording.h"
#include "NorloCore/HeatFlow.h"
#include "NorloCore/Localization.h"
#include "NorloCore/SaturatingInt.h"
#include "NorloCore/XrayRamp.h"

namespace norlo {

namespace {

const QColor copperLight(228, 179, 99);
const QColor copperDark(201, 138, 60);

// The default cap and join differ from QPen's own (square and bevel). A flat cap ends a line
// exactly at its last point, so a fin stroked from 68 to 152 stays within the heatsink's body.
QPen pen(const QBrush& brush, double width, Qt::PenCapStyle cap = Qt::FlatCap,
         Qt::PenJoinStyle join = Qt::MiterJoin) {
    QPen p(brush, width, Qt::SolidLine, cap, join);
    p.setMiterLimit(10);
    return p;
}

// The blades' pen: the same whether they turn in the air's frames or stand in the still drawing.
QPen bladePen(const XrayInk& ink) {
    return pen(XrayInk::at(ink.edge, 0.34), 5, Qt::RoundCap);
}

QString temperatureText(const LaptopScene& scene, double celsius, int decimals) {
    return QString::fromStdString(formatTemperature(scene.unit, celsius, decimals));
}

// Moves each colour channel the fraction `f` of the way to the target and keeps the alpha: a red
// of 0.5 moved by 0.34 towards 1.00 becomes 0.67. `f` is not clamped here, so callers keep it
// between 0 and 1.
QColor mix(const QColor& c, double r, double g, double b, double f) {
    return QColor::fromRgbF(static_cast<float>(c.redF() + (r - c.redF()) * f),
                            static_cast<float>(c.greenF() + (g - c.greenF()) * f),
                            static_cast<float>(c.blueF() + (b - c.blueF()) * f), c.alphaF());
}

// The fill goes first because the outline is centred on the path: its inner half lies over the
// fill and its outer half reaches `width` / 2 past the shape. Areas meant to cover the shape must
// allow for that.
void fillAndStroke(QPainter& p, const QPainterPath& path, const QBrush& fill, const QBrush& stroke,
                   double width) {
    p.fillPath(path, fill);
    p.strokePath(path, pen(stroke, width));
}

// A package filled top to bottom from a lifted to a plain ramp colour and outlined in it.
void package(QPainter& p, const QRectF& r, double radius, const QColor& colour) {
    QLinearGradient g(QPointF(r.center().x(), r.top()), QPointF(r.center().x(), r.bottom()));
    g.setColorAt(0, XrayInk::at(LaptopDrawing::lift(colour, 0.16), 0.55));
    g.setColorAt(1, XrayInk::at(colour, 0.3));
    fillAndStroke(p, continuousRoundedRect(r, radius), g, XrayInk::at(colour, 0.75), 1);
}

} // namespace

// A laptop is drawn with two seats at most: a fan count of 3 gives 2 and a negative one gives 0.
// Loops over this number can use the seat as an index into the scene's hover values.
int LaptopScene::seats() const {
    return std::clamp(fanCount, 0, 2);
}

// The parts' temperatures are straight lines over the power that HeatFlow::watts gives for the
// SoC's temperature. At 20 watts the three lines give 51, 39 and 34 degrees.
LaptopDrawing::BoardTemperatures LaptopDrawing::boardTemperatures(double soc) {
    const double w = HeatFlow::watts(soc);
    return {w, 43 + 0.4 * w, 33 + 0.3 * w, 32 + 0.1 * w};
}

// The left sink comes first, and figures(), figureTexts() and drawHeatsinks() rely on this order
// to pair sinks with their texts. An SoC at 60 degrees gives 72 for the left sink and 70.4 for the
// right. Fan counts above two still give two sinks.
std::vector<LaptopDrawing::Heatsink> LaptopDrawing::heatsinks(int fanCount, double soc) {
    if (fanCount <= 0) {
        return {};
    }
    // A lone sink keeps the left sink's place and temperature but is named without a side.
    if (fanCount == 1) {
        return {{146, 150, 350, L("heatsink"), soc + 12}};
    }
    return {{146, 150, 350, L("heatsink left"), soc + 12}, {630, 730, 650, L("heatsink right"), soc + 10.4}};
}

// Flat at 0.3 below 45 degrees, then a straight rise to 0.68 at 90, where the min() holds it. At
// 67.5 degrees, halfway, it is 0.49. Both branches give 0.3 at 45, so the glow does not jump
// there.
double LaptopDrawing::socGlowOpacity(double soc) {
    return soc >= 45 ? 0.3 + 0.38 * std::min((soc - 45) / 45, 1.0) : 0.3;
}

// Takes the sink's own temperature, not the SoC's. The left sink is 12 degrees warmer than the
// SoC, so its glow starts to grow once the SoC passes 33.
double LaptopDrawing::sinkGlowOpacity(double temp) {
    return temp >= 45 ? 0.26 + 0.3 * std::min((temp - 45) / 45, 1.0) : 0.26;
}

// The die's fill gets its colour from the same temperature, and the text on it switches between
// two dark inks in one step. Exactly 70 still gives the second one.
QColor LaptopDrawing::dieLabelColour(double soc) {
    return soc > 70 ? QColor(27, 18, 6) : QColor(8, 34, 46);
}

namespace {

// The figures' texts, in the order of LaptopDrawing::figures.
std::vector<QString> figureTexts(const LaptopScene& scene) {
    // The numbers come from printedTemperature(), while figures() takes its colours from
    // temperature and coolPartsTemperature(). Text and colour may therefore stem from different
    // readings.
    const double printed = scene.printedTemperature();
    const LaptopDrawing::BoardTemperatures board = LaptopDrawing::boardTemperatures(printed);
    std::vector<QString> texts{
        temperatureText(scene, printed, 1),
        QString::fromStdString(L("memory %@", {formatTemperature(scene.unit, board.memory, 1)})),
        temperatureText(scene, board.ssd, 1),
        temperatureText(scene, board.battery, 1),
    };
    // The sinks' texts follow the board's, so how many there are depends on the fan count alone
    // and not on the temperature.
    for (const LaptopDrawing::Heatsink& sink : LaptopDrawing::heatsinks(scene.fanCount, printed)) {
        texts.push_back(temperatureText(scene, sink.temp, 1));
    }
    return texts;
}

} // namespace

// Joins the texts to their places, fonts and colours. The position in this list is a figure's
// index for drawFigures(), drawBoard() and drawHeatsinks(), so a new board figure shifts the
// sinks' entries and has to be counted in boardFigures.
std::vector<LaptopDrawing::Figure> LaptopDrawing::figures(const LaptopScene& scene) {
    const double t = scene.temperature;
    const BoardTemperatures board = boardTemperatures(scene.coolPartsTemperature());
    std::vector<QString> texts = figureTexts(scene);
    std::vector<Figure> figures{
        {texts[0], {500, 331}, Fonts::mono(19, QFont::Medium), dieLabelColour(t)},
        {texts[1], {500, 390}, system(12), scene.palette().label},
        {texts[2], {892, 370}, Fonts::mono(13, QFont::Medium), ramp(board.ssd)},
        {texts[3], {528, 562}, Fonts::mono(20, QFont::Medium), ramp(board.battery)},
    };
    // figureTexts() asks for the sinks with the same fan count, so `boardFigures + i` stays within
    // the texts even though the temperatures passed differ. The x position is the middle of the
    // 120 wide name plate, hence the 60.
    const std::vector<Heatsink> sinks = heatsinks(scene.fanCount, t);
    for (std::size_t i = 0; i < sinks.size(); ++i) {
        figures.push_back({texts[boardFigures + i],
                           {sinks[i].plateX + 60, 114},
                           Fonts::mono(15, QFont::Medium),
                           ramp(sinks[i].temp)});
    }
    return figures;
}

QRectF LaptopDrawing::figureArea(const Figure& figure) {
    // As text() lays it out: centred in a box a line high, its ink (which may pass the box) included.
    const QFontMetricsF m(figure.font);
    const double w = m.horizontalAdvance(figure.text);
    const QRectF box(figure.at.x() - w / 2 - 2, figure.at.y() - m.height() / 2, w + 4, m.height());
    // boundingRect() measures from the baseline's start, so the ink is moved to where text() puts
    // that baseline: half the width left of the centre, and one ascent below the top of the box.
    const QRectF ink = m.boundingRect(figure.text).translated(figure.at.x() - w / 2, box.top() + m.ascent());
    return (box | ink).adjusted(-figureMargin, -figureMargin, figureMargin, figureMargin);
}

// Colours are stored as the ramp gives them, not as temperatures, so a change in temperature that
// hardly moves a colour hardly counts. The SSD and battery go into a list of their own, which lets
// coolColoursAlike() judge them apart from the hot parts.
LaptopDrawing::Look LaptopDrawing::look(const LaptopScene& scene) {
    // The palette is held as a pointer and compared as one in coloursAlike(), so it has to outlive
    // the look.
    Look look{scene.fanCount, &scene.palette(), scene.unit, scene.hover, scene.focused, {}, {}, {}, {}};
    look.texts = figureTexts(scene);
    const double t = scene.temperature;
    const BoardTemperatures board = boardTemperatures(t);
    const BoardTemperatures cool = boardTemperatures(scene.coolPartsTemperature());
    // Opacities are brought to the 0 to 255 scale of the colour channels, so that one tolerance,
    // heatLevelsUnseen, serves both. An opacity of 0.68 becomes 173.
    auto eightBits = [](double opacity) { return saturatingInt(opacity * 255, Rounding::toNearest); };
    for (const double celsius : {t, board.memory}) {
        look.colours.push_back(ramp(celsius).rgba());
    }
    for (const double celsius : {cool.ssd, cool.battery}) {
        look.coolColours.push_back(ramp(celsius).rgba());
    }
    look.colours.push_back(dieLabelColour(t).rgba());
    look.opacities.push_back(eightBits(socGlowOpacity(t)));
    for (const Heatsink& sink : heatsinks(scene.fanCount, t)) {
        // These are the three temperatures behind the fins' gradient in drawHeatsinks(). A stop
        // changed there has to change here, or its colour goes uncompared.
        for (const double celsius : {sink.temp, sink.temp + 4, sink.temp - 10}) {
            look.colours.push_back(ramp(celsius).rgba());
        }
        look.opacities.push_back(eightBits(sinkGlowOpacity(sink.temp)));
    }
    return look;
}

// Nearness does not add up: many small steps, each within the tolerance, can end far from the
// start. `drawn` must therefore be the look that was last painted, not the one last compared.
bool LaptopDrawing::looksAlike(const Look& drawn, const Look& now) {
    return drawn.texts == now.texts && coloursAlike(drawn, now);
}

namespace {

// The tolerance is inclusive: a difference of exactly heatLevelsUnseen still counts as alike.
bool nearLevels(int a, int b) {
    return std::abs(a - b) <= LaptopDrawing::heatLevelsUnseen;
}

bool coloursNear(const std::vector<QRgb>& drawn, const std::vector<QRgb>& now) {
    // Lists of different lengths come from different fan counts. Stopping here also keeps now[i]
    // within bounds below.
    if (drawn.size() != now.size()) {
        return false;
    }
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        const QRgb a = drawn[i];
        const QRgb b = now[i];
        if (!nearLevels(qRed(a), qRed(b)) || !nearLevels(qGreen(a), qGreen(b)) ||
            !nearLevels(qBlue(a), qBlue(b)) || !nearLevels(qAlpha(a), qAlpha(b))) {
            return false;
        }
    }
    return true;
}

} // namespace

// Leaves the texts out, so a caller can tell a change in the figures alone from one that needs the
// parts painted anew. Hover and focus are compared exactly, so even a small step of a hover fade
// counts as a difference.
bool LaptopDrawing::coloursAlike(const Look& drawn, const Look& now) {
    if (drawn.fanCount != now.fanCount || drawn.ink != now.ink || drawn.unit != now.unit ||
        drawn.hover != now.hover || drawn.focused != now.focused ||
        drawn.opacities.size() != now.opacities.size() || !coloursNear(drawn.colours, now.colours) ||
        !coolColoursAlike(drawn, now)) {
        return false;
    }
    for (std::size_t i = 0; i < drawn.opacities.size(); ++i) {
        if (!nearLevels(drawn.opacities[i], now.opacities[i])) {
            return false;
        }
    }
    return true;
}

// Covers the SSD and battery only, the parts that drawBoard() leaves out when `coolParts` is
// false.
bool LaptopDrawing::coolColoursAlike(const Look& drawn, const Look& now) {
    return coloursNear(drawn.coolColours, now.coolColours);
}

// The die's rectangle has to cover the memory packages as well, which with their outlines reach
// 34.5 units past the sides of the glow box. They are covered through the glow's reach alone, so a
// socGlowRadius below about 11.2 would leave their outer edges out.
std::vector<QRectF> LaptopDrawing::heatAreas(int fanCount) {
    // A glow's layer reaches three radii past what it draws (see GlowLayer); strokes and text a unit more.
    auto glowing = [](const QRectF& box, double radius) {
        const double reach = 3 * radius + 1;
        return box.adjusted(-reach, -reach, reach, reach);
    };
    std::vector<QRectF> areas;
    // Only the sinks' positions are read, so the temperature of 0 has no effect on the result.
    for (const Heatsink& sink : heatsinks(fanCount, 0)) {
        // The first rectangle is the glow box of drawHeatsinks(), and the second is the sink's
        // body with one unit added on each side for its outline.
        areas.push_back(glowing(QRectF(sink.x0 - 6, 74, 236, 72), sinkGlowRadius) |
                        QRectF(sink.x0 - 5, 67, 234, 86));
    }
    // The die, its glow, the memory packages and the memory's line.
    areas.push_back(glowing(QRectF(390, 248, 220, 146), socGlowRadius));
    areas.emplace_back(834, 328, 116, 60);  // the SSD
    // Five cells of 152 at steps of 166 run from 120 to 936, and two units are added on each side.
    areas.emplace_back(118, 476, 820, 135); // the battery's cells and lines
    return areas;
}

std::vector<QRectF> LaptopDrawing::seatAreas(int fanCount) {
    std::vector<QRectF> areas;
    for (int seat = 0; seat < std::clamp(fanCount, 0, 2); ++seat) {
        // The housing's glow box, three of the wider glow's radii around it, and the housing's edge.
        const QPointF c = seatCenter(seat);
        // focusGlowRadius is used whether or not the seat has focus, so the areas stay the same as
        // focus and hover come and go.
        const double reach = 3 * focusGlowRadius + 1;
        areas.push_back(
            QRectF(c.x() - 108, 144, 216, 216).adjusted(-reach, -reach, reach, reach) |
            QRectF(c.x() - seatRadius - 1, c.y() - seatRadius - 1, 2 * seatRadius + 2, 2 * seatRadius + 2));
    }
    return areas;
}

// Lifting goes towards a warm near-white and shading towards a bluish near-black, so neither ends
// in pure white or black.
QColor LaptopDrawing::lift(const QColor& c, double f) {
    return mix(c, 1.00, 0.96, 0.88, f);
}
QColor LaptopDrawing::shade(const QColor& c, double f) {
    return mix(c, 0.04, 0.06, 0.08, f);
}

QColor LaptopDrawing::ramp(double celsius) {
    const RGB c = XrayRamp::color(celsius);
    return QColor::fromRgbF(static_cast<float>(c.r), static_cast<float>(c.g), static_cast<float>(c.b));
}

// The size is set in pixels, not points, so that it counts in canvas units and scales with the
// painter's transform. It is rounded to a whole number and kept at 1 or more, because QFont
// refuses a pixel size of zero or less.
QFont LaptopDrawing::system(double size, QFont::Weight weight) {
    QFont f = QApplication::font();
    f.setPixelSize(std::max(1, saturatingInt(size, Rounding::toNearest)));
    f.setWeight(weight);
    return f;
}

// `point` is the middle of the text both ways, not its baseline. figureArea() measures the same
// box, so a change to the layout here has to be made there too.
void LaptopDrawing::text(QPainter& p, QPointF point, const QString& text, const QFont& font,
                         const QColor& colour) {
    // A painter that is being recorded gets the text handed to its recording, and nothing is laid
    // out or drawn here.
    if (XrayRecording* recording = XrayRecording::of(p)) {
        // The painter keeps the font and pen as a drawing leaves them.
        recording->text(p, XrayRecording::TextKind::laptop, point, text, font, colour);
        p.setFont(font);
        p.setPen(colour);
        return;
    }
    const QFontMetricsF m(font);
    const double w = m.horizontalAdvance(text);
    p.setFont(font);
    p.setPen(colour);
    p.drawText(QRectF(point.x() - w / 2 - 2, point.y() - m.height() / 2, w + 4, m.height()), Qt::AlignCenter,
               text);
}

std::vector<XraySegment> LaptopDrawing::bladeSegments(int seat, const AirflowFrame& motion) {
    return bladeSegmentsTurned(seat, bladeRotation(seat, motion));
}

// The signs turn the two seats opposite ways. With y pointing down, a growing `left` turns seat 0
// anticlockwise and a growing `right` turns seat 1 clockwise; a `left` of 100 gives -45 degrees.
double LaptopDrawing::bladeRotation(int seat, const AirflowFrame& motion) {
    return seat == 0 ? -0.45 * motion.left : 0.45 * motion.right;
}

// Eighteen blades stand 20 degrees apart, so a turn of 20 degrees gives the same picture. With the
// 5 wide round pen they span radii 47.5 to 68.5, between the hub at 46 and the well at 70. The tip
// radius of 66 is repeated in LaptopAir.cpp and has to change with this one.
std::vector<XraySegment> LaptopDrawing::bladeSegmentsTurned(int seat, double degrees) {
    const double cx = seatX(seat);
    // The lean is opposite to the seat's turn, so the tips trail behind. For seat 0 at 0 degrees
    // the first blade runs from (50, 0) to about (63.8, 17.1), measured from the centre.
    const double lean = seat == 0 ? 15 : -15;
    std::vector<XraySegment> out;
    out.reserve(18);
    for (int j = 0; j < 18; ++j) {
        const double theta = (degrees + 20.0 * j) * degreesToRadians;
        const double tip = theta + lean * degreesToRadians;
        out.push_back({{cx + 50 * std::cos(theta), seatY + 50 * std::sin(theta)},
                       {cx + 66 * std::cos(tip), seatY + 66 * std::sin(tip)}});
    }
    return out;
}

XrayFan::BladeStroke LaptopDrawing::bladeStroke(int seat, double degrees, const XrayInk& ink) {
    QPainterPath blades;
    for (const auto& s : bladeSegmentsTurned(seat, degrees)) {
        blades.moveTo(s.a);
        blades.lineTo(s.b);
    }
    return {blades, bladePen(ink)};
}

// Depends on the palette, fan count and unit but on no temperature of the scene, so a change in
// heat leaves it as it is. It fills the whole canvas first and so has to be drawn before the other
// parts.
void LaptopDrawing::drawChassis(QPainter& p, const LaptopScene& scene) {
    const XrayInk& ink = scene.palette();
    const int n = scene.fanCount;
    p.save();
    p.fillRect(QRectF(0, 0, 1000, 660), ink.body);
    text(p, {500, 48}, QString::fromStdString(L("hinge exhaust")), system(13), ink.label);
    if (n >= 1) {
        QPen dashed = pen(XrayInk::at(ink.label, 0.5), 7, Qt::RoundCap);
        // Qt counts dashes in pen widths, so dividing by 7 gives dashes of 12 units and gaps of
        // 16. The round caps add 3.5 at each end, which makes them look like 19 and 9.
        dashed.setDashPattern({12.0 / 7, 16.0 / 7});
        p.setPen(dashed);
        p.drawLine(QPointF(32, 26), QPointF(968, 26));
        QPainterPath vents;
        vents.moveTo(26, 268);
        vents.lineTo(26, 382);
        if (n >= 2) {
            vents.moveTo(974, 268);
            vents.lineTo(974, 382);
        }
        p.strokePath(vents, pen(XrayInk::at(ink.cool, 0.55), 7, Qt::RoundCap));
    }
    // The right grille mirrors the left one: that one ends at 48 + 34 = 82, and 1000 - 82 = 918. A
    // single fan has the left grille only.
    std::vector<double> grilles;
    if (n >= 1) {
        grilles.push_back(48);
    }
    if (n >= 2) {
        grilles.push_back(918);
    }
    for (double x : grilles) {
        fillAndStroke(p, continuousRoundedRect(QRectF(x, 272, 34, 150), 4), XrayInk::at(ink.cool, 0.13),
                      XrayInk::at(ink.cool, 0.4), 1);
    }
    const QString intake = QString::fromStdString(L("%@ in", {formatTemperature(scene.unit, intakeAir, 0)}));
    const QFont mono = Fonts::mono(15);
    if (n >= 1) {
        text(p, {76, 444}, intake, mono, ink.coolLabel);
    }
    if (n >= 2) {
        text(p, {924, 444}, intake, mono, ink.coolLabel);
    }
    p.restore();
}

// With `withFigures` false the numbers are left for drawFigures(). With `coolParts` false the
// drawing stops after the memory packages, without the SSD and battery.
void LaptopDrawing::drawBoard(QPainter& p, const LaptopScene& scene, bool withFigures, bool coolParts) {
    const XrayInk& ink = scene.palette();
    const double t = scene.temperature;
    const std::vector<Figure> printed = withFigures ? figures(scene) : std::vector<Figure>{};
    // `printed` is empty when the figures are left out, so the test must come before the indexing.
    auto figure = [&](std::size_t i) {
        if (withFigures) {
            text(p, printed[i].at, printed[i].text, printed[i].font, printed[i].colour);
        }
    };
    const auto temps = boardTemperatures(t);
    const QColor hot = ramp(t);
    p.save();
    fillAndStroke(p, continuousRoundedRect(QRectF(404, 252, 192, 150), 12), XrayInk::at(ink.edge, 0.04),
                  XrayInk::at(ink.edge, 0.12), 1);

    const QRectF glowBox(390, 248, 220, 146);
    GlowLayer::paint(p, socGlowRadius, socGlowOpacity(t), glowBox, [&](QPainter& layer) {
        // The colour is full out to a radius of 8 and fades to nothing at 128. The ellipse ends
        // sooner, at 110 sideways and 73 up and down.
        QRadialGradient g(QPointF(500, 321), 128, QPointF(500, 321), 8);
        g.setColorAt(0, XrayInk::at(hot, 0.9));
        g.setColorAt(1, XrayInk::at(hot, 0));
        layer.setPen(Qt::NoPen);
        layer.setBrush(g);
        layer.drawEllipse(glowBox);
    });

    const QPainterPath die = continuousRoundedRect(QRectF(434, 272, 132, 98), 10);
    QRadialGradient dieFill(QPointF(500, 306), 98, QPointF(500, 306), 4);
    dieFill.setColorAt(0, lift(hot, 0.34));
    dieFill.setColorAt(0.58, hot);
    dieFill.setColorAt(1, shade(hot, 0.3));
    QLinearGradient dieEdge(QPointF(500, 272), QPointF(500, 370));
    dieEdge.setColorAt(0, lift(hot, 0.5));
    dieEdge.setColorAt(1, shade(hot, 0.28));
    fillAndStroke(p, die, dieFill, dieEdge, 1);
    QLinearGradient gloss(QPointF(500, 274), QPointF(500, 306));
    gloss.setColorAt(0, QColor(255, 255, 255, 51));
    gloss.setColorAt(1, QColor(255, 255, 255, 0));
    p.fillPath(continuousRoundedRect(QRectF(437, 274, 126, 32), 8), gloss);

    // The part's name is not one of the figures, so it is drawn even when they are left out.
    text(p, {500, 303}, QStringLiteral("SoC"), system(15, QFont::DemiBold), dieLabelColour(t));
    figure(0);
    figure(1);

    const QColor memory = ramp(temps.memory);
    for (const QPointF corner :
         {QPointF(356, 272), QPointF(356, 326), QPointF(604, 272), QPointF(604, 326)}) {
        package(p, QRectF(corner, QSizeF(40, 40)), 6, memory);
    }
    // The early return needs its own restore() to match the save() above.
    if (!coolParts) {
        p.restore();
        return;
    }
    // figures() and look() take the SSD and battery from coolPartsTemperature() too. The three
    // have to agree, or a number would be coloured unlike its part.
    const BoardTemperatures cool = boardTemperatures(scene.coolPartsTemperature());
    const QColor ssd = ramp(cool.ssd);
    package(p, QRectF(836, 330, 112, 56), 8, ssd);
    text(p, {892, 348}, QStringLiteral("SSD"), system(11), QColor(201, 220, 230));
    figure(2);

    const QColor battery = ramp(cool.battery);
    for (int k = 0; k < 5; ++k) {
        fillAndStroke(p, continuousRoundedRect(QRectF(120 + 166.0 * k, 478, 152, 131), 10),
                      XrayInk::at(battery, 0.2), XrayInk::at(battery, 0.5), 1);
    }
    text(p, {528, 531}, QString::fromStdString(L("battery")), system(15), ink.label);
    figure(3);
    p.restore();
}

// No temperature is read here: the shape follows the fan count alone. Without fans a spreader
// stands in for the pipe.
void LaptopDrawing::drawHeatPipe(QPainter& p, const LaptopScene& scene) {
    const XrayInk& ink = scene.palette();
    const int n = scene.fanCount;
    p.save();
    if (n <= 0) {
        const QRectF box(392, 238, 216, 126);
        const QPainterPath spreader = continuousRoundedRect(box, 14);
        GlowLayer::paint(p, 18, 0.4, box,
                         [&](QPainter& layer) { layer.fillPath(spreader, XrayInk::at(copperLight, 0.5)); });
        QRadialGradient fill(QPointF(500, 301), 130, QPointF(500, 301), 10);
        fill.setColorAt(0, XrayInk::at(copperLight, 0.3));
        fill.setColorAt(1, XrayInk::at(copperLight, 0.1));
        QLinearGradient edge(QPointF(500, 238), QPointF(500, 364));
        edge.setColorAt(0, QColor(240, 206, 142, 140));
        edge.setColorAt(1, XrayInk::at(copperLight, 0.28));
        fillAndStroke(p, spreader, fill, edge, 1);
        text(p, {500, 221}, QString::fromStdString(L("heat spreader")), Fonts::mono(12),
             QColor(185, 143, 79));
        p.restore();
        return;
    }
    QPainterPath pipe;
    double width = 32;
    // The two-fan pipe is symmetrical about x = 500 and ends inside the sinks, at 350 and 650. The
    // single pipe starts inside the left sink and ends over the die.
    if (n >= 2) {
        pipe.moveTo(350, 132);
        pipe.cubicTo(QPointF(414, 132), QPointF(422, 250), QPointF(480, 263));
        pipe.lineTo(520, 263);
        pipe.cubicTo(QPointF(578, 250), QPointF(586, 132), QPointF(650, 132));
    } else {
        width = 30;
        pipe.moveTo(372, 130);
        pipe.cubicTo(QPointF(404, 136), QPointF(416, 206), QPointF(444, 240));
        pipe.cubicTo(QPointF(470, 270), QPointF(506, 266), QPointF(552, 264));
    }
    // The gradient is fixed to the canvas, not to the pipe, so the one-fan pipe, ending at 552,
    // stops well before the second dark end.
    QLinearGradient copper(QPointF(350, 200), QPointF(650, 200));
    copper.setColorAt(0, copperDark);
    copper.setColorAt(0.5, copperLight);
    copper.setColorAt(1, copperDark);
    p.strokePath(pipe, pen(copper, width, Qt::RoundCap, Qt::RoundJoin));
    // A thin film of the palette's edge ink over the full width, so the pipe's tone follows the
    // palette although the copper colours are fixed.
    p.strokePath(pipe, pen(XrayInk::at(ink.edge, 0.12), width, Qt::RoundCap, Qt::RoundJoin));
    p.restore();
}

void LaptopDrawing::drawHeatsinks(QPainter& p, const LaptopScene& scene, bool withFigures) {
    const XrayInk& ink = scene.palette();
    const std::vector<Figure> printed = withFigures ? figures(scene) : std::vector<Figure>{};
    // Counts on from the board's figures. It steps once for each sink, which works because
    // figures() lists the sinks in the order of this loop.
    std::size_t figure = boardFigures;
    p.save();
    for (const auto& sink : heatsinks(scene.fanCount, scene.temperature)) {
        const double x0 = sink.x0;
        const double jx = sink.junctionX;
        const double t = sink.temp;
        const QColor hot = ramp(t);
        const QRectF body(x0 - 4, 68, 232, 84);
        p.fillRect(body, ink.recess);
        QRadialGradient warm(QPointF(jx, 148), 92, QPointF(jx, 148), 4);
        warm.setColorAt(0, XrayInk::at(hot, 0.18));
        warm.setColorAt(1, XrayInk::at(hot, 0));
        p.fillRect(body, warm);
        QPainterPath fins;
        // 33 fins at steps of 7 span 224 units, which leaves 4 free on either side of the 232 wide
        // body.
        for (int k = 0; k <= 32; ++k) {
            fins.moveTo(x0 + 7.0 * k, 68);
            fins.lineTo(x0 + 7.0 * k, 152);
        }
        const QRectF glowBox(x0 - 6, 74, 236, 72);
        GlowLayer::paint(p, sinkGlowRadius, sinkGlowOpacity(t), glowBox,
                         [&](QPainter& layer) { layer.fillRect(glowBox, XrayInk::at(hot, 0.85)); });
        // The left sink meets the pipe at its right end, so its gradient starts there, and the
        // other sink's starts at its left. The 146 is the left sink's x0 from heatsinks(): if it
        // changes there and not here, the left sink's hot end flips to the wrong side.
        const bool fromRight = x0 == 146;
        QLinearGradient finInk(QPointF(fromRight ? x0 + 224 : x0, 110),
                               QPointF(fromRight ? x0 : x0 + 224, 110));
        // The fins go from hot at the pipe to cooler at the far end: a sink at 72 degrees uses the
        // colours for 76, 72 and 62.
        finInk.setColorAt(0, lift(ramp(t + 4), 0.22));
        finInk.setColorAt(0.45, XrayInk::at(hot, 0.92));
        finInk.setColorAt(1, XrayInk::at(shade(ramp(t - 10), 0.24), 0.8));
        p.strokePath(fins, pen(finInk, 2));
        QLinearGradient top(QPointF(x0, 68), QPointF(x0, 88));
        top.setColorAt(0, XrayInk::at(ink.edge, 0.14));
        top.setColorAt(1, XrayInk::at(ink.edge, 0));
        p.fillRect(QRectF(x0 - 4, 68, 232, 20), top);
        p.setBrush(Qt::NoBrush);
        p.setPen(pen(XrayInk::at(ink.edge, 0.22), 1));
        p.drawRect(body);
        // The plate is laid over the fins to give the name and figure a calmer ground, so it has
        // to follow them.
        p.fillPath(continuousRoundedRect(QRectF(sink.plateX, 80, 120, 46), 8), XrayInk::at(ink.well, 0.72));
        text(p, {sink.plateX + 60, 96}, QString::fromStdString(sink.name), system(11), ink.label);
        if (withFigures) {
            const Figure& f = printed[figure++];
            text(p, f.at, f.text, f.font, f.colour);
        }
    }
    p.restore();
}

// Meant to go over parts drawn with `withFigures` false; after a drawing that had its figures, the
// texts would be painted twice.
void LaptopDrawing::drawFigures(QPainter& p, const LaptopScene& scene,
                                const std::vector<std::size_t>& which) {
    const std::vector<Figure> printed = figures(scene);
    p.save();
    for (const std::size_t i : which) {
        // Indexes beyond the list are skipped: with one fan there are five figures, so index 5,
        // the right sink's, draws nothing.
        if (i < printed.size()) {
            text(p, printed[i].at, printed[i].text, printed[i].font, printed[i].colour);
        }
    }
    p.restore();
}

namespace {

// The shape's own colour replaces the pen's, so a shape can be recoloured without touching its
// pen. A shape without a pen is filled.
void drawShapes(QPainter& p, const std::vector<LaptopDrawing::SeatShape>& shapes) {
    for (const LaptopDrawing::SeatShape& shape : shapes) {
        if (shape.pen) {
            QPen pen = *shape.pen;
            pen.setColor(shape.colour);
            p.strokePath(shape.path, pen);
        } else {
            p.fillPath(shape.path, shape.colour);
        }
    }
}

// A filled and outlined shape, as fillAndStroke draws it.
void addFilledAndStroked(std::vector<LaptopDrawing::SeatShape>& shapes, const QPainterPath& path,
                         const QColor& fill, const QColor& stroke, double width) {
    shapes.push_back({path, fill, std::nullopt});
    shapes.push_back({path, stroke, pen(stroke, width)});
}

// The back of a seat, which goes under the blades; hubShapes() gives the front, which goes over
// them.
std::vector<LaptopDrawing::SeatShape> housingShapes(int seat, const XrayInk& ink) {
    const QPointF c = LaptopDrawing::seatCenter(seat);
    std::vector<LaptopDrawing::SeatShape> shapes;
    QPainterPath housing;
    housing.addEllipse(c, LaptopDrawing::seatRadius, LaptopDrawing::seatRadius);
    addFilledAndStroked(shapes, housing, XrayInk::at(ink.well, 0.72), XrayInk::at(ink.edge, 0.16), 1);
    QPainterPath well;
    well.addEllipse(c, 70, 70);
    addFilledAndStroked(shapes, well, XrayInk::at(ink.edge, 0.05), XrayInk::at(ink.edge, 0.12), 1);
    return shapes;
}

std::vector<LaptopDrawing::SeatShape> hubShapes(int seat, const XrayInk& ink) {
    std::vector<LaptopDrawing::SeatShape> shapes;
    QPainterPath hub;
    hub.addEllipse(LaptopDrawing::seatCenter(seat), 46, 46);
    addFilledAndStroked(shapes, hub, XrayInk::at(ink.well, 0.86), XrayInk::at(ink.edge, 0.14), 1);
    return shapes;
}

void drawFanGlow(QPainter& p, const LaptopScene& scene, int seat) {
    const QPointF c = LaptopDrawing::seatCenter(seat);
    const bool focused = scene.focused == seat;
    const double hover = std::clamp(scene.hover[static_cast<std::size_t>(seat)], 0.0, 1.0);
    // Focus wins over hover: a focused seat glows at 0.34 whatever its hover value. Otherwise the
    // strength follows the hover, 0.1 at a hover of 0.5, and without either no layer is made.
    if (!focused && !(hover > 0)) {
        return;
    }
    const QRectF box(c.x() - 108, 144, 216, 216);
    const double strength = focused ? 0.34 : 0.2 * hover;
    GlowLayer::paint(p, focused ? LaptopDrawing::focusGlowRadius : LaptopDrawing::hoverGlowRadius, 1, box,
                     [&](QPainter& layer) {
                         QRadialGradient g(c, 112, c, 28);
                         g.setColorAt(0, QColor::fromRgbF(127 / 255.0F, 196 / 255.0F, 236 / 255.0F,
                                                          static_cast<float>(strength)));
                         g.setColorAt(1, QColor(127, 196, 236, 0));
                         layer.setPen(Qt::NoPen);
                         layer.setBrush(g);
                         layer.drawEllipse(box);
                     });
}

} // namespace

// The shapes are listed from back to front, so they have to be drawn in this order. The blades
// stand at 0 degrees here, so a seat whose blades turn should be asked for without them.
std::vector<LaptopDrawing::SeatShape> LaptopDrawing::seatShapes(int seat, const XrayInk& ink, bool blades) {
    std::vector<SeatShape> shapes = housingShapes(seat, ink);
    if (blades) {
        const XrayFan::BladeStroke stroke = bladeStroke(seat, 0, ink);
        shapes.push_back({stroke.path, stroke.pen.color(), stroke.pen});
    }
    for (SeatShape& hub : hubShapes(seat, ink)) {
        shapes.push_back(std::move(hub));
    }
    return shapes;
}

void LaptopDrawing::drawFanGlows(QPainter& p, const LaptopScene& scene) {
    p.save();
    for (int i = 0; i < scene.seats(); ++i) {
        drawFanGlow(p, scene, i);
    }
    p.restore();
}

// Paints the glows itself, so drawFanGlows() on the same picture would lay them down twice.
void LaptopDrawing::drawFanHousings(QPainter& p, const LaptopScene& scene) {
    const XrayInk& ink = scene.palette();
    p.save();
    for (int i = 0; i < scene.seats(); ++i) {
        drawFanGlow(p, scene, i);
        drawShapes(p, housingShapes(i, ink));
    }
    p.restore();
}

void LaptopDrawing::drawFanBlades(QPainter& p, const LaptopScene& scene, const AirflowFrame& motion) {
    const QPen bladeInk = bladePen(scene.palette());
    // Under a clip (a redraw of the heat's areas) the blades that cannot reach it are left out. Each
    // blade's stroke is an outline of its own, which adds nothing to the pixels outside it, so the others
    // paint as they would with them.
    const QRegion clip = p.hasClipping() ? p.clipRegion() : QRegion();
    const double reach = (bladeInk.widthF() / 2) + bladeClipMargin;
    QPainterPath blades;
    for (int i = 0; i < scene.seats(); ++i) {
        for (const auto& s : bladeSegments(i, motion)) {
            // Without a clip the region is empty and would intersect nothing, so leaving out the
            // hasClipping() test would drop all the blades. The rectangle is normalized because a
            // blade may run left or upwards from its first point.
            if (p.hasClipping() &&
                !clip.intersects(
                    QRectF(s.a, s.b).normalized().adjusted(-reach, -reach, reach, reach).toAlignedRect())) {
                continue;
            }
            blades.moveTo(s.a);
            blades.lineTo(s.b);
        }
    }
    if (!blades.isEmpty()) {
        p.strokePath(blades, bladeInk);
    }
}

// Comes after the blades, since the hub lies in front of them. No save() is needed, as fillPath()
// and strokePath() leave the painter's pen and brush alone.
void LaptopDrawing::drawFanForeground(QPainter& p, const LaptopScene& scene) {
    for (int i = 0; i < scene.seats(); ++i) {
        drawShapes(p, hubShapes(i, scene.palette()));
    }
}

} // namespace norlo
