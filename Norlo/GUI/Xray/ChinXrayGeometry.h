#pragma once
// Where the parts of the all-in-one's chin cut-away go: the board plates that end in a round cap around
// a blower, which seat caps which plate, the five lanes from each blower to the vent, and the glow and
// text colours that follow the temperatures. Canvas units of the chin layout: 1000 × 300, y down.

#include <optional>
#include <vector>

#include <QPainterPath>
#include <QPointF>
#include <QRectF>

#include "NorloCore/ChassisLayout.h"

namespace norlo {

struct ChinXrayGeometry {
    static constexpr double plateRadius = 5;
    // How far the cap stands outside the fan's rim.
    static constexpr double capClearance = 10;
    // The main board's right edge: seats left of it cap the main plate, seats right of it the right plate.
    static constexpr double boardDivide = 679;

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
