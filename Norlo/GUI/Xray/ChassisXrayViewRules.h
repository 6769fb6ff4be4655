#pragma once
// The rules of the chassis X-ray host: which layers draw, the telemetry a frame is drawn with, where a
// layout point lands in the view, the fan targets and plates, the inspection zoom and anchor, the card's
// side and the clock's inputs. Pure functions of their arguments.

#include <optional>
#include <string>
#include <vector>

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include "Norlo/AppCore/Model/AirflowClock.h"
#include "Norlo/AppCore/Model/SheetModel.h"
#include "Norlo/GUI/Xray/XrayLanes.h"
#include "Norlo/GUI/Xray/XrayTelemetry.h"
#include "NorloCore/ChassisLayout.h"

class QPainter;

namespace norlo {

class ChassisRenderer;
struct XrayFlowField;

// Which layer draws the air and the blades, by snapshot mode, airflow mode, reduce motion and seats.
struct ChassisHostLayers {
    bool gpu = false;     // the GPU airflow layer draws lanes and blades
    bool air = false;     // the air layer is drawn on the canvas
    bool airRuns = false; // its timer runs
    bool lanes = false;   // the air layer draws lanes
    bool blades = false;  // the air layer draws blades
    bool operator==(const ChassisHostLayers&) const = default;

    // Without OpenGL the advanced mode draws its air on the canvas, as the simple one does.
    static ChassisHostLayers of(bool snapshot, SheetModel::AirflowMode mode, bool reduceMotion, int seatCount,
                                bool gpuAvailable = true);
};

// Layout units to view points at a zoom about an anchor (a unit point of the view).
struct XrayViewMap {
    double scale = 1;
    double offsetX = 0;
    double offsetY = 0;

    static XrayViewMap of(QSizeF view, double layoutWidth, double zoom, QPointF anchor);
    QPointF map(ChassisLayout::P point) const;
    QPointF map(QPointF point) const;
    bool operator==(const XrayViewMap&) const = default;
};

enum class CardSide { leading, trailing };

struct ChassisXrayRules {
    static constexpr double maxInspectionZoom = 2.2;
    static constexpr double diameterShare = 0.97; // of the layout's width, filled by the inspected fan
    static constexpr double wideLayout = 2.8;     // width / height from which the card avoids the fan
    static constexpr double cutRotorAspect = 1.6; // above it a seat is a cut rotor, not a disc
    static constexpr double smallFan = 64;        // below this radius plates float above round fans
    static constexpr double plateLift = 23;

    // "Fan" for one seat, "Left fan"/"Right fan" for two, else "Fan 1"…, as displayed.
    static std::vector<std::string> seatLabels(int seatCount);
    // One frame's telemetry: n seats, speeds 0 where the list has no entry.
    static XrayTelemetry telemetry(double displayTemp, const std::vector<double>& displayRpms, int seatCount,
                                   double maxRPM, TemperatureUnit unit, const XrayInk& ink);
    static XrayTelemetry telemetry(const SheetModel& model, const ChassisLayout& layout, TemperatureUnit unit,
                                   const XrayInk& ink);

    // Each seat's speed over max(maxRPM, 1).
    static std::vector<double> seatSpeeds(const XrayTelemetry& telemetry);

    // What a still layer shows of a frame's telemetry: its chip temperature in steps, the unit, the ink
    // and the seats. The model publishes every small step of its eased temperature; a layer is drawn again
    // only when its key changes. The labels key by 1/20 °C (they print tenths, and every tenth's rounding
    // edge is a step's edge); the case and parts below them only show the temperature as colour, and key
    // by 1/4 °C, within which the ramp's steepest stretch (blue, 55–72 °C) moves by less than two levels,
    // which no eye tells apart (as the laptop's heat colours, LaptopDrawing::heatLevelsUnseen).
    struct StillKey {
        long long temperatureStep = 0;
        TemperatureUnit unit = TemperatureUnit::celsius;
        const XrayInk* ink = nullptr;
        std::size_t seats = 0;
        bool operator==(const StillKey&) const = default;
    };
    static constexpr double stillTemperatureStep = 0.05;
    static constexpr double heatTemperatureStep = 0.25;
    static StillKey stillKey(const XrayTelemetry& telemetry, double step = stillTemperatureStep);

    struct ClockInputs {
        double left = 0;
        double right = 0;
        double maxRPM = 0;
        bool hasFans = false;
        bool operator==(const ClockInputs&) const = default;
    };
    // Left is seat 0, right seat 1 (seat 0 again with one seat), 0 without seats.
    static ClockInputs clockInputs(const XrayTelemetry& telemetry, const ChassisLayout& layout);
    // The frame at a date; all zero under reduce motion, without touching the clock.
    static AirflowFrame sample(AirflowClock& clock, double date, const XrayTelemetry& telemetry,
                               const ChassisLayout& layout, bool reduceMotion);

    // The family's raw name, "-" and the seat count.
    static std::string flowFieldId(const ChassisLayout& layout);
    static const XrayFlowField& flowField(const ChassisRenderer& renderer, const ChassisLayout& layout);
    // One group per seat: the renderer's lanes and shading, phase left for even seats, right for odd.
    static std::vector<XrayLaneGroup> laneGroups(const ChassisRenderer& renderer, const ChassisLayout& layout,
                                                 const AirflowFrame& motion, const XrayInk& ink);
    // The blades' phase of a seat: left for even seats, right for odd ones.
    static double bladePhase(int seat, const AirflowFrame& motion);
    // 1 for the inspected fan, 0.4 for the hovered one, else 0.
    static double housingHighlight(int seat, std::optional<int> focused, std::optional<int> hovered);

    // The zoom that makes the seat's diameter fill 97 % of the width, at most 2.2 (2.2 for no seat, or a
    // radius that is not positive and finite).
    static double inspectionZoom(const ChassisLayout& layout, int seat);
    // The seat's centre as a unit point; the centre of the view for no seat.
    static QPointF zoomAnchor(const ChassisLayout& layout, int seat);
    static CardSide cardSide(const ChassisLayout& layout, int seat);

    struct TargetShape {
        QRectF rect; // view points
        double corner = 0;
        bool operator==(const TargetShape&) const = default;
    };
    static TargetShape target(const ChassisLayout::Seat& seat, const XrayViewMap& map);
    // Where a seat's readout plate is centred, in layout units: above a small round fan, else on it.
    static ChassisLayout::P plateCentre(const ChassisLayout::Seat& seat);

    // The inspection card's fill: (shown − min) / max(max − min, 1) within 0…1, so a fan whose minimum
    // and maximum (nearly) meet is empty at or below the minimum and full from 1 RPM above it; a value
    // that is not a number fills nothing.
    static double cardFraction(double shown, double minRPM, double maxRPM);

    // The hub caps over round seats, in layout units.
    static void drawHubCaps(QPainter& painter, const ChassisLayout& layout, const XrayInk& ink);
};

} // namespace norlo
