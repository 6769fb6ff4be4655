#pragma once
// Where the moving parts of the small desktop's section drawing go: the blower's rotor box, the six air
// lanes from the intake louvres over the board and through the blower to the exhaust, the base's
// chevrons and arrows, and how strongly the die and the radiator glow. Canvas units, y down.

#include <vector>

#include <QPainterPath>
#include <QPointF>
#include <QRectF>

#include "NorloCore/ChassisLayout.h"

namespace norlo {

struct MiniSectionXrayGeometry {
    // Every lane starts and ends on this line, below the case.
    static constexpr double floorY = 408;
    // The radiator runs this much warmer than the die.
    static constexpr double radiatorOffset = 11;

    // The blower's rotor box of a seat: its width is the seat's, its height the width over the aspect.
    static QRectF rotorBox(const ChassisLayout::Seat& seat);
    // The rotor box of the layout's first seat, or an empty box at the canvas centre.
    static QRectF firstRotorBox(const ChassisLayout& layout);

    // Six lanes for seat 0 (the two overhead lanes first), none for any other index.
    static std::vector<QPainterPath> lanes(const ChassisLayout& layout, int seat);
    // The gradient line of the lane shading: from the intake to past the rotor.
    static std::pair<QPointF, QPointF> shadingLine(const ChassisLayout& layout);

    // The x of each intake chevron and exhaust arrow along the base.
    static std::vector<double> intakeChevrons(const ChassisLayout& layout);
    static std::vector<double> exhaustArrows(const ChassisLayout& layout);

    // Layer opacities of the die and radiator glows for a die temperature in °C.
    static double dieGlow(double temperature);
    static double radiatorGlow(double temperature);

    // Memory and SSD temperatures from the heat estimate in watts.
    static double memoryTemperature(double watts) { return 0.4 * watts + 43; }
    static double ssdTemperature(double watts) { return 0.3 * watts + 33; }
};

} // namespace norlo
