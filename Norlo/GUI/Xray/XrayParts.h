#pragma once
// Drawing pieces the desktop cut-aways share: temperature colours, warm packages and dies with their
// glow, copper pipes and text placed on a point of the canvas.

#include <string>
#include <vector>

#include <QColor>
#include <QFont>
#include <QGradientStops>
#include <QLinearGradient>
#include <QPen>
#include <QPointF>
#include <QRectF>
#include <QString>

#include "Norlo/GUI/Xray/XrayTelemetry.h"
#include "NorloCore/TemperatureUnit.h"

class QPainter;
class QPainterPath;

namespace norlo {

struct XrayParts {
    enum class Anchor { centre, leading, trailing };

    // The X-ray ramp's colour of a temperature in °C, at an opacity.
    static QColor ramp(double celsius, double opacity = 1);
    // Towards warm white and towards blue-black, per channel; the opacity is kept.
    static QColor lift(const QColor& colour, double f);
    static QColor shade(const QColor& colour, double f);
    // Text printed on a warm part: dark brown above 70 °C (a bright part), dark teal otherwise.
    static QColor partInk(double celsius);
    // Copper with a bright middle, evenly spaced.
    static QGradientStops copper();
    // The system font at a pixel size.
    static QFont system(double size, QFont::Weight weight = QFont::Normal);
    static QString text(const std::string& utf8) { return QString::fromStdString(utf8); }
    // A temperature in the unit with its symbol; a dash when there is no reading to show.
    static std::string reading(TemperatureUnit unit, double celsius, int decimals);
    // The same in the telemetry's unit, as text to draw.
    static QString temperature(const XrayTelemetry& telemetry, double celsius, int decimals);

    // from, from + pitch, … while not past `to`: where repeated marks (slots, fins, chevrons) stand.
    static std::vector<double> steps(double from, double to, double pitch);

    // A solid pen with mitre joins (limit 10); butt caps unless others are named.
    static QPen pen(const QBrush& brush, double width, Qt::PenCapStyle cap = Qt::FlatCap,
                    Qt::PenJoinStyle join = Qt::MiterJoin);
    // Top to bottom over a rectangle, from (midX, minY) to (midX, maxY).
    static QLinearGradient vertical(const QRectF& rect, const QColor& top, const QColor& bottom);

    // Text whose centre, or the middle of its leading or trailing edge, lies on the point.
    static void text(QPainter& painter, QPointF point, const QString& text, const QFont& font,
                     const QColor& colour, Anchor anchor = Anchor::centre);
    // Text centred on the point, reading upwards (turned by −90°).
    static void upright(QPainter& painter, QPointF point, const QString& text, const QFont& font,
                        const QColor& colour);

    // A memory or SSD package: filled top to bottom from the lifted ramp colour (0.55) to the ramp colour
    // (0.3), outlined in the ramp colour at 0.75.
    static void package(QPainter& painter, const QRectF& rect, double corner, double celsius);
    // A die filled radially about `centre` (lifted, plain at 0.58, shaded), from radius r0 to r1.
    static void dieFill(QPainter& painter, const QPainterPath& shape, QPointF centre, double r0, double r1,
                        double celsius);
    // The die's rim from lifted at the top to shaded at the bottom.
    static void dieRim(QPainter& painter, const QPainterPath& shape, const QRectF& rect, double celsius,
                       double liftBy, double shadeBy);
    // A white gloss over the top of a part: white at 0.2 fading to clear downwards.
    static void gloss(QPainter& painter, const QRectF& rect, double corner);
    // A blurred layer holding an ellipse filled radially about its centre, from the ramp colour at 0.9
    // (radius r0) to clear (radius r1); its blurred shape kept in `glows`, when given.
    static void glowEllipse(QPainter& painter, const QRectF& ellipse, QPointF centre, double r0, double r1,
                            double celsius, double blur, double opacity, XrayGlowCache* glows = nullptr);
};

} // namespace norlo
