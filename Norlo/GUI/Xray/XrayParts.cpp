/*
 * Gives the drawings of parts a common look: a temperature becomes a colour through `ramp`, and
 * the fills, rims and glows derive their lighter, darker and translucent tones from it. Labels all
 * pass through `text`, where a recording attached to the painter can take them instead of having
 * them painted. The helpers keep no state, and those that change the painter's font, pen or
 * transform restore it afterwards.
 */
#include "Norlo/GUI/Xray/XrayParts.h"

#include <cmath>

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include "Norlo/GUI/Kit/Blur.h"
#include "Norlo/GUI/Kit/Shapes.h"
#include "Norlo/GUI/Xray/LaptopDrawing.h"
#include "Norlo/GUI/Xray/XrayGlow.h"
#include "Norlo/GUI/Xray/XrayInk.h"
#include "Norlo/GUI/Xray/XrayRecording.h"

namespace norlo {

QColor XrayParts::ramp(double celsius, double opacity) {
    return XrayInk::at(LaptopDrawing::ramp(celsius), opacity);
}

// NaN and the infinities become a dash here and do not reach formatTemperature.
std::string XrayParts::reading(TemperatureUnit unit, double celsius, int decimals) {
    if (!std::isfinite(celsius)) {
        return "\xE2\x80\x94"; // an em dash
    }
    return formatTemperature(unit, celsius, decimals);
}

QString XrayParts::temperature(const XrayTelemetry& telemetry, double celsius, int decimals) {
    return text(reading(telemetry.unit, celsius, decimals));
}

// Both ends count: 0 to 10 by 4 gives 0, 4 and 8, and `to` below `from` gives nothing. The values
// are summed, so with a pitch like 0.1 rounding decides whether `to` itself is included.
std::vector<double> XrayParts::steps(double from, double to, double pitch) {
    std::vector<double> out;
    // Written as a negation so that NaN is turned away too; a pitch of 0 would keep the loop from
    // ending.
    if (!(pitch > 0)) {
        return out;
    }
    for (double v = from; v <= to; v += pitch) {
        out.push_back(v);
    }
    return out;
}

QPen XrayParts::pen(const QBrush& brush, double width, Qt::PenCapStyle cap, Qt::PenJoinStyle join) {
    QPen p(brush, width, Qt::SolidLine, cap, join);
    p.setMiterLimit(10);
    return p;
}

// The gradient is fixed to `r`, not to the shape it fills, so `r` should be the shape's bounds for
// both colours to show in full.
QLinearGradient XrayParts::vertical(const QRectF& r, const QColor& top, const QColor& bottom) {
    QLinearGradient g(QPointF(r.center().x(), r.top()), QPointF(r.center().x(), r.bottom()));
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    return g;
}

QColor XrayParts::lift(const QColor& colour, double f) {
    return LaptopDrawing::lift(colour, f);
}

QColor XrayParts::shade(const QColor& colour, double f) {
    return LaptopDrawing::shade(colour, f);
}

QColor XrayParts::partInk(double celsius) {
    return LaptopDrawing::dieLabelColour(celsius);
}

QGradientStops XrayParts::copper() {
    return {{0, QColor(201, 138, 60)}, {0.5, QColor(228, 179, 99)}, {1, QColor(201, 138, 60)}};
}

QFont XrayParts::system(double size, QFont::Weight weight) {
    return LaptopDrawing::system(size, weight);
}

// `point.y()` is the middle of the line's height, not its baseline. When a recording takes the
// text, nothing is painted here. Otherwise the anchor sets the left edge: trailing at x = 100 with
// a width of 40 starts at 60, and the box runs from 58 to 102. The slack is equal on both sides,
// so centring in the box leaves the text where the anchor put it.
void XrayParts::text(QPainter& p, QPointF point, const QString& text, const QFont& font, const QColor& colour,
                     Anchor anchor) {
    if (XrayRecording* recording = XrayRecording::of(p)) {
        recording->text(p, XrayRecording::TextKind::parts, point, text, font, colour, anchor);
        return;
    }
    const QFontMetricsF metrics(font);
    const double width = metrics.horizontalAdvance(text);
    double left = point.x() - width / 2;
    if (anchor == Anchor::leading) {
        left = point.x();
    } else if (anchor == Anchor::trailing) {
        left = point.x() - width;
    }
    p.save();
    p.setFont(font);
    p.setPen(colour);
    // A little slack either side so rounding never elides the text.
    p.drawText(QRectF(left - 2, point.y() - metrics.height() / 2, width + 4, metrics.height()),
               Qt::AlignCenter, text);
    p.restore();
}

// The painter is moved to the point before it turns, so the text rotates about its own anchor and
// reads from bottom to top.
void XrayParts::upright(QPainter& p, QPointF point, const QString& text, const QFont& font,
                        const QColor& colour) {
    p.save();
    p.translate(point);
    p.rotate(-90);
    XrayParts::text(p, {0, 0}, text, font, colour);
    p.restore();
}

void XrayParts::package(QPainter& p, const QRectF& r, double corner, double celsius) {
    const QPainterPath shape = continuousRoundedRect(r, corner);
    p.fillPath(shape, vertical(r, XrayInk::at(lift(ramp(celsius), 0.16), 0.55), ramp(celsius, 0.3)));
    p.strokePath(shape, pen(ramp(celsius, 0.75), 1));
}

// The first stop lies on the circle of radius `r0` and the last on `r1`. With 10 and 60, the plain
// ramp colour at 0.58 falls at radius 10 + 0.58 * 50 = 39. Beyond `r1` the shaded colour carries
// on to the shape's edge.
void XrayParts::dieFill(QPainter& p, const QPainterPath& shape, QPointF centre, double r0, double r1,
                        double celsius) {
    QRadialGradient fill(centre, r1, centre, r0);
    fill.setColorAt(0, lift(ramp(celsius), 0.34));
    fill.setColorAt(0.58, ramp(celsius));
    fill.setColorAt(1, shade(ramp(celsius), 0.3));
    p.fillPath(shape, fill);
}

// The pen's brush is a gradient over `r`, so the rim is lit at the top and darkens downwards; half
// its width of 1 falls outside the shape.
void XrayParts::dieRim(QPainter& p, const QPainterPath& shape, const QRectF& r, double celsius, double liftBy,
                       double shadeBy) {
    p.strokePath(shape, pen(vertical(r, lift(ramp(celsius), liftBy), shade(ramp(celsius), shadeBy)), 1));
}

// The white starts at 51 / 255 = 0.2 opacity. Qt blends gradient stops premultiplied by default,
// so fading to `Qt::transparent`, a clear black, brings in no grey.
void XrayParts::gloss(QPainter& p, const QRectF& r, double corner) {
    p.fillPath(continuousRoundedRect(r, corner), vertical(r, QColor(255, 255, 255, 51), Qt::transparent));
}

void XrayParts::glowEllipse(QPainter& p, const QRectF& ellipse, QPointF centre, double r0, double r1,
                            double celsius, double blur, double opacity, XrayGlowCache* glows) {
    // The lambda holds references to this call's parameters, so it may only run before the call
    // returns. It paints with the colour it is handed, not with the ramp directly, and its
    // gradient is fully clear from `r1` outwards.
    XrayGlow::paint(p, glows, blur, opacity, ellipse, ramp(celsius),
                    [&](QPainter& layer, const QColor& colour) {
                        QRadialGradient g(centre, r1, centre, r0);
                        g.setColorAt(0, XrayInk::at(colour, 0.9));
                        g.setColorAt(1, XrayInk::at(colour, 0));
                        layer.setPen(Qt::NoPen);
                        layer.setBrush(g);
                        layer.drawEllipse(ellipse);
                    });
}

} // namespace norlo
