#pragma once
// Where the parts of the all-in-one's chin cut-away go: the board plates that end in a round cap around
// a blower, which seat caps which plate, the five lanes from each blower to the vent, and the glow and
// text colours that follow the temperatures. Canvas units of the chin layout: 1000 × 300, y down.

#include <array>
#include <optional>
#include <vector>

#include <QPainterPath>
#include <QPointF>
#include <QRectF>

#include "Norlo/GUI/Xray/XrayFade.h"
#include "NorloCore/ChassisLayout.h"

namespace norlo {

struct ChinXrayGeometry {
    static constexpr double plateRadius = 5;
    // How far the cap stands outside the fan's rim.
    static constexpr double capClearance = 10;
    // The main board's right edge: seats left of it cap the main plate, seats right of it the right plate.
    static constexpr double boardDivide = 679;

    // Fixed parts of the drawing.
    static constexpr QRectF shieldRect{71, 10, 272, 118};
    static constexpr QRectF rightBoardRect{657, 10, 272, 118};
    static constexpr QRectF boardRect{152, 134, 527, 113};
    static constexpr QRectF rightLowerRect{679, 134, 183, 113};
    static constexpr QRectF psuRect{467, 192, 66, 55};
    static constexpr QRectF statPanel{390, 12, 220, 82};
    static constexpr QRectF dieRect{610, 182, 78, 59};
    static constexpr std::array<QRectF, 2> ramRects{QRectF{610, 156, 34, 22}, QRectF{654, 156, 34, 22}};
    static constexpr QRectF ssdRect{556, 192, 36, 21};
    static constexpr QRectF sinkRect{547, 148, 183, 94};
    static constexpr std::array<QRectF, 2> speakerRects{QRectF{16, 140, 96, 116}, QRectF{892, 140, 92, 116}};
    static constexpr std::array<QRectF, 8> chipRects{QRectF{292, 150, 34, 22}, QRectF{364, 151, 46, 26},
                                                     QRectF{418, 149, 26, 18}, QRectF{296, 189, 26, 16},
                                                     QRectF{330, 185, 40, 25}, QRectF{404, 189, 32, 20},
                                                     QRectF{300, 219, 52, 15}, QRectF{396, 217, 38, 17}};
    // The incoming air is taken as this warm, whatever the room; its labels stand at these x.
    static constexpr double intakeAir = 24;
    static constexpr std::array<double, 2> intakeLabelXs{170, 830};
    // The heatsink runs this much warmer than the die.
    static constexpr double sinkOffset = 10.4;

    static double memoryTemperature(double watts) { return watts * 0.4 + 43; }
    static double ssdTemperature(double watts) { return watts * 0.3 + 33; }

    // The line positions of the repeated marks: speaker grille lines (y), vent slots (x) about the vent
    // point, intake grille slots (x) under a seat, heatsink fins (x) and power-supply holes (x).
    static std::vector<double> grilleLines(const QRectF& speaker);
    static std::vector<double> ventSlots(QPointF vent);
    static std::vector<double> intakeSlots(double seatX);
    static std::vector<double> fins();
    static std::vector<double> supplyHoles();

    // The bottom edge (depth 46, inset 6), then a spot fade at the vent when there is one.
    static std::vector<XrayFade> fades(const ChassisLayout& layout);

    struct Plate {
        QPainterPath path;
        // The x range of the plate's straight top edge (its highlight).
        double spanStart = 0;
        double spanEnd = 0;
    };

    // The plate as a rounded rectangle, or ending in a cap around the seat: at its right end (trailing) or
    // its left end. A cap circle that does not cross both long edges of the plate cannot be joined to
    // them; the plate is then drawn plain.
    static Plate platePath(const QRectF& plate, const std::optional<ChassisLayout::Seat>& cap, bool trailing);

    // The first seat left of the divide, and the first right of it.
    static std::optional<ChassisLayout::Seat> leftCapSeat(const ChassisLayout& layout);
    static std::optional<ChassisLayout::Seat> rightCapSeat(const ChassisLayout& layout);

    // What the shared lane builder needs for one lane from a seat to the vent.
    struct Lane {
        QPointF center;
        QPointF entry;
        QPointF exit;
        QPointF via;
        bool clockwise = false;
        double a0 = 0; // degrees, growing towards +y
        double sweep = 0;
        double r0 = 0;
        double r1 = 0;
    };
    // Five lanes for a seat; none for an index outside the seats or without a vent.
    static std::vector<Lane> lanes(const ChassisLayout& layout, int seat);

    // Glow strength: b, plus a scaled by how far the temperature is between 45 and 90 °C; b for NaN.
    static double glow(double temperature, double a, double b);
    // Text printed on a part: dark brown above 70 °C (a bright part), dark teal otherwise.
    static QColor partInk(double temperature);
};

} // namespace norlo
