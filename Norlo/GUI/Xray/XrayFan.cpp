/*
 * Works out the shape of a fan from its seat and paints it, face-on or cut through. Blade geometry
 * depends only on the seat and an angle: the calls that take a phase turn it into degrees first
 * and then share the code that takes degrees. The strokes are built apart from the painting, so
 * they can also be had without a painter. The housing fills over what is already there, so the
 * blades go on after it.
 */
#include "Norlo/GUI/Xray/XrayFan.h"
#include "Norlo/GUI/Kit/Angles.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QRadialGradient>

#include "Norlo/GUI/Kit/Blur.h"
#include "Norlo/GUI/Kit/Shapes.h"
#include "NorloCore/SaturatingInt.h"

namespace norlo {

namespace {

// Qt's default miter limit is 2, which would cut off sharper corners that a limit of 10 keeps
// pointed.
QPen pen(const QColor& colour, double width, Qt::PenCapStyle cap = Qt::FlatCap) {
    QPen p(colour, width, Qt::SolidLine, cap, Qt::MiterJoin);
    p.setMiterLimit(10);
    return p;
}

// Each segment is its own subpath, so no line joins neighbouring blades. Stroking them as one path
// also keeps a translucent ink from darkening where blades overlap.
QPainterPath segmentsPath(const std::vector<XraySegment>& segments) {
    QPainterPath path;
    for (const auto& s : segments) {
        path.moveTo(s.a);
        path.lineTo(s.b);
    }
    return path;
}
} // namespace

// The floor on the aspect prevents a division by zero: a radius of 60 gives 15 at aspect 4, and
// 6000 at aspect 0.
double XrayFan::halfHeight(const Seat& seat) {
    return seat.radius / std::max(seat.aspect, 0.01);
}

std::optional<XrayFan::Glow> XrayFan::glow(double highlight) {
    // Written as a negated comparison so that NaN also gives no glow. A highlight of 0.5 yields a
    // blur of 25 and an opacity of 0.27; values above 1 count as 1.
    if (!(highlight > 0)) {
        return std::nullopt;
    }
    const double h = std::min(highlight, 1.0);
    return Glow{14 + 22 * h, 0.2 + 0.14 * h};
}

// Positive degrees turn clockwise on screen because y grows downward. A phase of 100 gives 45
// degrees, or -45 for a counterclockwise fan.
double XrayFan::rotation(const Seat& seat, double phase) {
    return (seat.clockwise ? 0.45 : -0.45) * phase;
}

// One blade for every 14 units of diameter, within the limits: radius 140 gives 20, radius 50
// gives 7 raised to 16, and radius 300 gives 42 cut to 40.
int XrayFan::cutRotorBladeCount(double radius) {
    const int n = saturatingInt(std::floor(2 * radius / 14), Rounding::down, minCutRotorBlades);
    return std::clamp(n, minCutRotorBlades, maxCutRotorBlades);
}

std::vector<XraySegment> XrayFan::discBlades(const Seat& seat, double phase) {
    return discBladesTurned(seat, rotation(seat, phase));
}

// The step of 20 degrees is 360 / discBladeCount written out, so the two must change together or
// the ring of blades no longer closes evenly. The lean is opposite in sign to the rotation, so
// tips trail as the phase grows. At radius 100 a blade runs from 44.6 to 58.9 out, inside the
// inner disc of 62.5 that housing() draws.
std::vector<XraySegment> XrayFan::discBladesTurned(const Seat& seat, double degrees) {
    const QPointF c = {seat.center.x, seat.center.y};
    const double r = seat.radius;
    const double lean = seat.clockwise ? -15 : 15;
    std::vector<XraySegment> out;
    out.reserve(discBladeCount);
    for (int k = 0; k < discBladeCount; ++k) {
        const double theta = (degrees + 20.0 * k) * degreesToRadians;
        const double tip = theta + lean * degreesToRadians;
        out.push_back({c + 0.446 * r * QPointF(std::cos(theta), std::sin(theta)),
                       c + 0.589 * r * QPointF(std::cos(tip), std::sin(tip))});
    }
    return out;
}

XrayFan::CutRotorBlades XrayFan::cutRotorBlades(const Seat& seat, double phase) {
    return cutRotorBladesTurned(seat, rotation(seat, phase));
}

// Projects a ring of upright blades onto the cut. With radius 120 and half height 30, a blade at
// 90 degrees stands upright at the centre with v = 22, while one at 0 degrees sits 100 to the side
// with v = 7.48 and slants across 14 units.
XrayFan::CutRotorBlades XrayFan::cutRotorBladesTurned(const Seat& seat, double degrees) {
    const double r = seat.radius;
    const double hh = halfHeight(seat);
    const int n = cutRotorBladeCount(r);
    CutRotorBlades out;
    for (int k = 0; k < n; ++k) {
        const double theta = (degrees + 360.0 * k / n) * degreesToRadians;
        const double s = std::sin(theta);
        const double co = std::cos(theta);
        const double x = seat.center.x + (r - 20) * co;
        const double v = (hh - 8) * (0.66 * std::abs(s) + 0.34);
        // Blades with a sine above -0.1 count as front, so those at the far left and right, where
        // the sine is near 0, get the stronger stroke.
        XraySegment blade{{x - 7 * co, seat.center.y - v}, {x + 7 * co, seat.center.y + v}};
        (s <= -0.1 ? out.back : out.front).push_back(blade);
    }
    return out;
}

void XrayFan::housing(QPainter& painter, const Seat& seat, double highlight, const XrayInk& ink) {
    const QPointF c = {seat.center.x, seat.center.y};
    const double r = seat.radius;
    const double hh = halfHeight(seat);
    const QRectF box(c.x() - r, c.y() - hh, 2 * r, 2 * hh);
    painter.save();
    if (const auto g = glow(highlight)) {
        GlowLayer::paint(painter, g->blur, 1, box, [&](QPainter& p) {
            // The last argument is the focal radius: full strength lies on a circle a quarter of
            // the smaller half extent, and the colour fades to clear at r. With r 100 and half
            // height 25 that circle has a radius of 6.25.
            QRadialGradient gradient(c, r, c, 0.25 * std::min(hh, r));
            gradient.setColorAt(0, XrayInk::at(ink.coolLabel, g->innerOpacity));
            gradient.setColorAt(1, XrayInk::at(ink.coolLabel, 0));
            p.setPen(Qt::NoPen);
            p.setBrush(gradient);
            p.drawEllipse(box);
        });
    }
    // A disc is drawn as true circles from the radius alone; the seat's aspect affects only its
    // glow, which fills the box.
    if (seat.style == ChassisLayout::SeatStyle::disc) {
        painter.setPen(pen(XrayInk::at(ink.edge, 0.16), 1));
        painter.setBrush(XrayInk::at(ink.well, 0.72));
        painter.drawEllipse(c, r, r);
        painter.setPen(pen(XrayInk::at(ink.edge, 0.12), 1));
        painter.setBrush(XrayInk::at(ink.edge, 0.05));
        painter.drawEllipse(c, 0.625 * r, 0.625 * r);
    } else {
        // Corners follow the height up to a cap: a half height of 25 gives 14, and 40 would give
        // 22.4 but is held at 18.
        const QPainterPath shape = continuousRoundedRect(box, std::min(0.28 * 2 * hh, 18.0));
        painter.setPen(Qt::NoPen);
        painter.fillPath(shape, XrayInk::at(ink.well, 0.78));
        QLinearGradient shade(QPointF(c.x(), box.top()), QPointF(c.x(), box.bottom()));
        shade.setColorAt(0, XrayInk::at(ink.edge, 0.1));
        shade.setColorAt(0.42, Qt::transparent);
        shade.setColorAt(0.58, Qt::transparent);
        shade.setColorAt(1, QColor(0, 0, 0, 56));
        painter.fillPath(shape, shade);
        painter.strokePath(shape, pen(XrayInk::at(ink.edge, 0.16), 1));
        QPainterPath rails;
        rails.moveTo(box.left() + 14, box.top() + 7);
        rails.lineTo(box.right() - 14, box.top() + 7);
        rails.moveTo(box.left() + 14, box.bottom() - 7);
        rails.lineTo(box.right() - 14, box.bottom() - 7);
        painter.strokePath(rails, pen(XrayInk::at(ink.edge, 0.13), 1, Qt::RoundCap));
        const QPainterPath hub = continuousRoundedRect(QRectF(c.x() - 16, box.top() + 4, 32, 2 * hh - 8), 8);
        painter.fillPath(hub, XrayInk::at(ink.edge, 0.07));
        painter.strokePath(hub, pen(XrayInk::at(ink.edge, 0.12), 1));
    }
    painter.restore();
}

// Turning by this angle puts each blade where its neighbour was: 20 degrees for a disc, 18 for a
// cut rotor of radius 140. It must use the same count as the drawing.
double XrayFan::bladeSpacing(const Seat& seat) {
    return seat.style == ChassisLayout::SeatStyle::disc ? 360.0 / discBladeCount
                                                        : 360.0 / cutRotorBladeCount(seat.radius);
}

double XrayFan::bladeReach(const Seat& seat) {
    if (seat.style == ChassisLayout::SeatStyle::disc) {
        return 0.589 * seat.radius;
    }
    // A cut blade's ends: across at (r − 20) ± 7, up and down at up to 0.66 of (half height − 8).
    return std::hypot(seat.radius - 13, 0.66 * std::max(halfHeight(seat) - 8, 0.0));
}

std::vector<XrayFan::BladeStroke> XrayFan::bladeStrokes(const Seat& seat, double degrees,
                                                        const XrayInk& ink) {
    if (seat.style == ChassisLayout::SeatStyle::disc) {
        return {{segmentsPath(discBladesTurned(seat, degrees)),
                 pen(XrayInk::at(ink.edge, 0.34), 5, Qt::RoundCap)}};
    }
    // The back blades come first, fainter and thinner, because blades() strokes the list in order
    // and the front ones must lie over them.
    const auto blades = cutRotorBladesTurned(seat, degrees);
    return {{segmentsPath(blades.back), pen(XrayInk::at(ink.edge, 0.1), 2, Qt::RoundCap)},
            {segmentsPath(blades.front), pen(XrayInk::at(ink.edge, 0.34), 3, Qt::RoundCap)}};
}

void XrayFan::blades(QPainter& painter, const Seat& seat, double phase, const XrayInk& ink) {
    painter.save();
    painter.setBrush(Qt::NoBrush);
    for (const BladeStroke& stroke : bladeStrokes(seat, rotation(seat, phase), ink)) {
        painter.strokePath(stroke.path, stroke.pen);
    }
    painter.restore();
}

} // namespace norlo
