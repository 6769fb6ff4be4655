#pragma once
// The still parts of the laptop X-ray (1000 × 630 units, seen from above): case and vents, logic board,
// heat pipe or spreader, heatsinks, blower housings, blades and hubs.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include <QColor>
#include <QFont>
#include <QPainterPath>
#include <QPen>
#include <QPointF>
#include <QRectF>
#include <QString>

#include "Norlo/AppCore/Model/AirflowClock.h"
#include "Norlo/GUI/Xray/XrayFan.h"
#include "Norlo/GUI/Xray/XrayInk.h"
#include "NorloCore/TemperatureUnit.h"

class QPainter;

namespace norlo {

// What one frame of the laptop drawing reads.
struct LaptopScene {
    int fanCount = 0;
    double temperature = 0; // °C, the model's displayed temperature
    TemperatureUnit unit = TemperatureUnit::celsius;
    const XrayInk* ink = &XrayInk::dark();
    std::array<double, 2> hover{}; // per seat, 0 at rest to 1 hovered (eased)
    std::optional<int> focused{};
    // The temperature the figures print where it is not `temperature`: a picture whose figures alone were
    // drawn again keeps the colours of the temperature its heat was drawn at.
    std::optional<double> printed{};

    // The die temperature the SSD's and the battery's colours follow where it is not `temperature`: they
    // move a tenth as fast as the die's, so a picture whose heat was drawn again around the die alone keeps
    // the colours they were drawn in.
    std::optional<double> coolParts{};

    double printedTemperature() const { return printed.value_or(temperature); }
    double coolPartsTemperature() const { return coolParts.value_or(temperature); }
    // Seats drawn: at most two.
    int seats() const;
    const XrayInk& palette() const { return ink != nullptr ? *ink : XrayInk::dark(); }
    bool operator==(const LaptopScene&) const = default;
};

struct LaptopDrawing {
    static constexpr double canvasWidth = 1000;
    static constexpr double canvasHeight = 630;
    static constexpr double seatY = 252;
    static constexpr double seatRadius = 112;
    static constexpr double intakeAir = 24; // °C, the assumed intake-air temperature
    // The glows' blur radii, in canvas units: the die's, a heatsink's, a focused and a hovered housing's.
    static constexpr double socGlowRadius = 24;
    static constexpr double sinkGlowRadius = 16;
    static constexpr double focusGlowRadius = 22;
    static constexpr double hoverGlowRadius = 14;
    // How far past a blade's stroke its pixels may lie, in canvas units: antialiasing, and the clip
    // mapped back from device pixels (QPainter::clipRegion rounds it to whole units).
    static constexpr double bladeClipMargin = 2;

    static double seatX(int seat) { return seat == 0 ? 252 : 748; }
    static QPointF seatCenter(int seat) { return {seatX(seat), seatY}; }

    struct BoardTemperatures {
        double watts = 0;
        double memory = 0;
        double ssd = 0;
        double battery = 0;
    };
    static BoardTemperatures boardTemperatures(double soc);

    struct Heatsink {
        double x0 = 0;
        double plateX = 0;
        double junctionX = 0;
        std::string name;
        double temp = 0;
    };
    static std::vector<Heatsink> heatsinks(int fanCount, double soc);

    // Layer opacities of the temperature glows: base up to 45 °C, full from 90 °C.
    static double socGlowOpacity(double soc);
    static double sinkGlowOpacity(double temp);
    // The die's text colour: dark brown on a hot die, dark teal otherwise.
    static QColor dieLabelColour(double soc);
    // Moves towards warm white and towards near-black.
    static QColor lift(const QColor& c, double f);
    static QColor shade(const QColor& c, double f);
    static QColor ramp(double celsius);

    // Where the parts that follow the temperature (heatsinks and board: drawHeatsinks, drawBoard) paint,
    // their glows' reach and antialiasing included, in canvas units: each heatsink's, the die's (its glow
    // and the memory), then the cool parts' (the SSD's and the battery's), which meet none of the others.
    // Nothing else in the still drawing changes with the temperature.
    static std::vector<QRectF> heatAreas(int fanCount);
    // How many of heatAreas' last areas are the cool parts'.
    static constexpr std::size_t coolAreas = 2;
    // Where each seat's still parts (drawFanHousings, resting blades, drawFanForeground) paint, a hovered
    // or focused housing's glow included; none without seats.
    static std::vector<QRectF> seatAreas(int fanCount);

    // The printed temperatures, in the order of Look::texts: the die's, the memory's, the SSD's, the
    // battery's and each heatsink's. Each is drawn after the heat's other parts, and none of them is drawn
    // over it, so that a figure can be drawn again alone over what lies beneath it.
    struct Figure {
        QString text;
        QPointF at; // where the text is centred
        QFont font;
        QColor colour;
    };
    static std::vector<Figure> figures(const LaptopScene& scene);
    // The board's figures come first (the die's, the memory's, the SSD's, the battery's), then the
    // heatsinks'.
    static constexpr std::size_t boardFigures = 4;
    // Whether figure `i` is one of the cool parts' (the SSD's or the battery's).
    static bool isCoolFigure(std::size_t i) { return i == 2 || i == 3; }
    // Where a figure paints, in canvas units: its text's box and ink, antialiasing and rounding included.
    static QRectF figureArea(const Figure& figure);
    static constexpr double figureMargin = 2;

    // Everything the still drawing's pixels depend on, in the form it is drawn in: the temperature texts
    // as printed, the heat colours at 8 bits a channel and the glow opacities in steps of 1/255. Scenes
    // with the same look draw the same picture, so a cached drawing is redrawn only when the look
    // changes, not at every small step of the displayed temperature.
    struct Look {
        int fanCount = 0;
        const XrayInk* ink = nullptr;
        TemperatureUnit unit = TemperatureUnit::celsius;
        std::array<double, 2> hover{};
        std::optional<int> focused{};
        std::vector<QString> texts;
        std::vector<QRgb> colours;
        std::vector<QRgb> coolColours; // the SSD's and the battery's
        std::vector<int> opacities;
        bool operator==(const Look&) const = default;
    };
    static Look look(const LaptopScene& scene);
    // How far a drawn heat colour's channels (and a glow's opacity, in steps of 1/255) may lie from the
    // scene's before the picture is drawn again: the displayed temperature glides between readings, and
    // most of its steps move a colour by a level or so, which no eye tells apart.
    static constexpr int heatLevelsUnseen = 2;
    // Whether a picture drawn with the look `drawn` still shows `now`: the same texts, fans, scheme, unit,
    // hover and focus, and every colour and opacity within heatLevelsUnseen.
    static bool looksAlike(const Look& drawn, const Look& now);
    // The same but for the texts: a picture drawn with `drawn` shows `now` once its figures are drawn again.
    static bool coloursAlike(const Look& drawn, const Look& now);
    // Whether the cool parts' colours are alike (the rest of the looks aside).
    static bool coolColoursAlike(const Look& drawn, const Look& now);

    // The 18 blade segments of a seat at a motion frame.
    static std::vector<XraySegment> bladeSegments(int seat, const AirflowFrame& motion);
    // The blades' turn at a motion frame, in degrees, and the segments turned by it.
    static double bladeRotation(int seat, const AirflowFrame& motion);
    static std::vector<XraySegment> bladeSegmentsTurned(int seat, double degrees);
    // The one stroke of a seat's blades turned by `degrees`, as drawFanBlades strokes them.
    static XrayFan::BladeStroke bladeStroke(int seat, double degrees, const XrayInk& ink);

    static void drawChassis(QPainter& p, const LaptopScene& scene);
    // The heat's parts, their figures left out when `withFigures` is false (drawFigures draws them), the
    // cool parts left out when `coolParts` is false.
    static void drawBoard(QPainter& p, const LaptopScene& scene, bool withFigures = true,
                          bool coolParts = true);
    static void drawHeatPipe(QPainter& p, const LaptopScene& scene);
    static void drawHeatsinks(QPainter& p, const LaptopScene& scene, bool withFigures = true);
    // The figures whose indices (into figures()) are given.
    static void drawFigures(QPainter& p, const LaptopScene& scene, const std::vector<std::size_t>& which);
    // One of a seat's still shapes, filled in `colour` or, with `pen`, stroked in it.
    struct SeatShape {
        QPainterPath path;
        QColor colour;
        std::optional<QPen> pen;
    };
    // A seat's still shapes in the order they are drawn (drawFanHousings, drawFanBlades at rest and
    // drawFanForeground), its glow left out and its blades only with `blades`. The seats lie apart, so each
    // seat's shapes drawn after the other's paint as the parts drawn seat by seat in turn.
    static std::vector<SeatShape> seatShapes(int seat, const XrayInk& ink, bool blades);
    // The glows of the hovered or focused housings, which drawFanHousings draws under each.
    static void drawFanGlows(QPainter& p, const LaptopScene& scene);
    static void drawFanHousings(QPainter& p, const LaptopScene& scene);
    static void drawFanBlades(QPainter& p, const LaptopScene& scene, const AirflowFrame& motion);
    static void drawFanForeground(QPainter& p, const LaptopScene& scene);

    // Text centred on a point, in canvas units.
    static void text(QPainter& p, QPointF point, const QString& text, const QFont& font,
                     const QColor& colour);
    static QFont system(double size, QFont::Weight weight = QFont::Normal);
};

} // namespace norlo
