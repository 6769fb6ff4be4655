#pragma once
// Where the parts of the compact workstation's section drawing go (the machine seen from the side): the
// case on its plinth, the perforated rear wall, the heat sink and its fins, the logic board with the die,
// memory and SSD, the intake chevrons, the five air lanes of each rotor, and the temperatures and glows
// that follow the die. Canvas units of its layout: 1000 × 480, y down.

#include <array>
#include <vector>

#include <QPointF>
#include <QRectF>

#include "Norlo/GUI/Xray/XrayCase.h"
#include "Norlo/GUI/Xray/XrayFade.h"
#include "Norlo/GUI/Xray/XrayPath.h"
#include "NorloCore/ChassisLayout.h"

namespace norlo {

struct StudioSectionXrayGeometry {
    static const XrayCase::Shell& shell();
    static constexpr QRectF lidRect{46, 18, 908, 20};
    static constexpr QRectF rearGrid{902, 46, 64, 286};
    static constexpr QRectF sinkRect{700, 62, 186, 250};
    static constexpr QRectF boardRect{212, 300, 674, 26};
    static constexpr QRectF dieRect{430, 262, 180, 38};
    static constexpr std::array<QRectF, 2> memRects{QRectF{358, 266, 58, 34}, QRectF{624, 266, 58, 34}};
    static constexpr QRectF ssdRect{232, 264, 112, 36};
    static constexpr QPointF pipeJunction{712, 286};
    static constexpr QRectF sinkPlate{716, 74, 154, 44};
    static constexpr std::array<QRectF, 3> frontPorts{QRectF{32, 126, 26, 16}, QRectF{32, 168, 26, 12},
                                                      QRectF{32, 210, 26, 12}};

    // Every lane rises from this line at the base.
    static constexpr double baseY = 450;
    // The intake air is taken as this warm, whatever the room.
    static constexpr double intakeAir = 24;

    // One lane of air: where it rises from the base, meets the rotor, crosses it and leaves its rim, and
    // the height at which it reaches the right edge.
    struct Lane {
        double entryX = 0;
        double intoX = 0;
        double wheelY = 0;
        double rimX = 0;
        double outY = 0;
    };
    // The nearer rotor's lanes (seat 0), and those of every other seat.
    static const std::array<Lane, 5>& nearLanes();
    static const std::array<Lane, 5>& farLanes();
    // Five lanes for the seat: the near table for seat 0, the far table for any other index.
    static std::vector<XrayPath> lanes(int seat);
    static XrayPath lanePath(const Lane& lane);

    // The trailing edge (depth 96, inset 14) and the bottom edge along the intake (depth 68, inset 8).
    static std::vector<XrayFade> fades(const ChassisLayout& layout);

    // The stretch of the base that draws air in: the layout's intake span, else the whole width.
    static ChassisLayout::Span baseSpan(const ChassisLayout& layout);
    static std::vector<double> chevrons(const ChassisLayout& layout);

    // The perforations of the rear wall, each a 5 × 5 dot box.
    static std::vector<QRectF> perforations();
    // The x of each heat-sink fin.
    static std::vector<double> fins();

    // Temperatures (°C) of the parts that have no sensor, from the die's and the power estimate.
    static double sinkTemperature(double soc) { return soc + 11.2; }
    static double rearTemperature(double soc) { return soc + 8; }
    static double memoryTemperature(double watts) { return 0.4 * watts + 43; }
    static double ssdTemperature(double watts) { return 0.3 * watts + 33; }

    // Layer opacities: the heat-sink glow for the sink's temperature, the die glow for the die's.
    static double sinkGlow(double sinkCelsius);
    static double dieGlow(double socCelsius);
};

} // namespace norlo
