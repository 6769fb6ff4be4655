#pragma once
// Where the moving parts of the small desktop's section drawing go: the blower's rotor box, the six air
// lanes from the intake louvres over the board and through the blower to the exhaust, the base's
// chevrons and arrows, and how strongly the die and the radiator glow. Canvas units, y down.

#include <array>
#include <vector>

#include <QPainterPath>
#include <QPointF>
#include <QRectF>

#include "Norlo/GUI/Xray/XrayCase.h"
#include "Norlo/GUI/Xray/XrayFade.h"
#include "Norlo/GUI/Xray/XrayPath.h"
#include "NorloCore/ChassisLayout.h"

namespace norlo {

struct MiniSectionXrayGeometry {
    // Every lane starts and ends on this line, below the case.
    static constexpr double floorY = 408;
    // The radiator runs this much warmer than the die.
    static constexpr double radiatorOffset = 11;

    // Fixed parts of the drawing.
    static const XrayCase::Shell& shell();
    static constexpr QRectF lidRect{46, 20, 908, 22};
    static constexpr QRectF psuRect{170, 46, 226, 30};
    static constexpr QRectF boardRect{150, 148, 490, 30};
    static constexpr QRectF dieRect{486, 118, 144, 30};
    static constexpr std::array<QRectF, 2> memRects{QRectF{366, 122, 42, 26}, QRectF{418, 122, 42, 26}};
    static constexpr QRectF ssdRect{200, 118, 128, 30};
    static constexpr QPointF pipeJunction{852, 240};
    static constexpr QRectF sinkPlate{808, 198, 90, 36};
    static constexpr QRectF portWall{898, 46, 70, 138};
    // The intake air is taken as this warm, whatever the room.
    static constexpr double intakeAir = 24;

    // The radiator beside the exhaust, its right side curving down to the case's corner.
    static QPainterPath radiatorOutline();
    // The port slots of the rear wall, one box each.
    static std::vector<QRectF> portSlots();
    // The intake and exhaust stretches of the base: the layout's spans, else the whole edge.
    static ChassisLayout::Span intakeSpan(const ChassisLayout& layout);
    static ChassisLayout::Span exhaustSpan(const ChassisLayout& layout);
    // Both fades lie on the bottom edge: along the exhaust span, then along the intake span.
    static std::vector<XrayFade> fades(const ChassisLayout& layout);

    // The blower's rotor box of a seat: its width is the seat's, its height the width over the aspect.
    static QRectF rotorBox(const ChassisLayout::Seat& seat);
    // The rotor box of the layout's first seat, or an empty box at the canvas centre.
    static QRectF firstRotorBox(const ChassisLayout& layout);

    // Six lanes for seat 0 (the two overhead lanes first), none for any other index.
    static std::vector<XrayPath> lanes(const ChassisLayout& layout, int seat);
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
