#pragma once
// Airflow lanes: spiral paths around a fan seat from the intake edge to the exhaust edge, their stroke
// styles, their cool-to-warm shading, and the painter that draws them with glow and edge fades.

#include <array>
#include <optional>
#include <vector>

#include <QGradientStops>
#include <QLinearGradient>
#include <QPen>
#include <QPointF>

#include "Norlo/GUI/Xray/XrayFade.h"
#include "Norlo/GUI/Xray/XrayInk.h"
#include "Norlo/GUI/Xray/XrayPath.h"
#include "NorloCore/ChassisLayout.h"

class QPainter;

namespace norlo {

struct XrayLaneStyle {
    double ghostW = 0; // faint solid under-stroke (dark ink only)
    double mainW = 0;  // main dashed stroke
    double mainO = 0;  // kept with the row; the main stroke takes its opacity from the shading
    double glowW = 0;  // blurred glow stroke (dark ink)
    double coreW = 0;  // bright core dashes
    std::array<double, 2> dash{};
    std::array<double, 2> coreDash{};
    std::array<double, 2> fineDash{};
    double speed = 1; // factor of the phase

    bool operator==(const XrayLaneStyle&) const = default;
};

// A linear gradient in canvas units.
struct XrayLaneShading {
    QPointF from;
    QPointF to;
    QGradientStops stops;

    QLinearGradient gradient() const;
    bool operator==(const XrayLaneShading&) const = default;
};

// One seat's lanes as the painter takes them.
struct XrayLaneGroup {
    std::vector<XrayPath> lanes;
    double phase = 0;
    XrayLaneShading shading;
};

struct XrayLanes {
    static constexpr int spiralPoints = 131;
    static constexpr int intakeSamples = 44;
    static constexpr int exitSamples = 48;
    static constexpr int viaSamples = 40;
    static constexpr int viaExitSamples = 34;
    static constexpr double entryInset = 34;
    static constexpr double exitInset = 40;
    static constexpr double sideEntryDrop = 120;
    static constexpr int standardCount = 5;
    static constexpr double lanePhaseStep = 23;
    static constexpr double finePhaseStep = 15;
    static constexpr double finePace = 1.45;
    // The glow is drawn 20 times a second. The light printing's narrow blur (5) was drawn one sample to a
    // pixel; one sample to two pixels looks the same there (its glow is faint, opacity 0.1). The dark
    // printing's wide, bright glow keeps the still drawings' grid (see GlowLayer).
    static constexpr double lightGlowBlurPerSample = 2;
    static double glowBlurPerSample(bool light);

    // The five rows of stroke styles; a lane at position j takes row min(j, 4).
    static const std::array<XrayLaneStyle, 5>& styles();
    static const XrayLaneStyle& style(std::size_t position);

    // Per edge: the intake leg's control offset, and the exhaust direction into the chassis.
    static QPointF intakeControlOffset(ChassisEdge edge);
    static QPointF exhaustDirection(ChassisEdge edge);

    // The lane's points: entry, the intake leg, the spiral (its first point not repeated), the exit leg;
    // 223 points, or 249 through a `via` point.
    // The 131 points of a spiral from angle a0 (degrees) turning by `sweep`, towards decreasing angles
    // when clockwise, with the radius going from r0 to r1.
    static std::array<QPointF, spiralPoints> spiral(QPointF center, bool clockwise, double a0, double sweep,
                                                    double r0, double r1);
    // A pen of round caps and mitre joins (limit 10) with a dash pattern and phase in canvas units.
    static QPen dashedPen(const QBrush& brush, double width, const std::array<double, 2>& dash, double phase);

    static std::vector<QPointF> points(QPointF center, QPointF entry, QPointF exit, ChassisEdge intake,
                                       ChassisEdge exhaust, bool clockwise, double a0, double sweep,
                                       double r0, double r1, std::optional<QPointF> via = std::nullopt);
    static XrayPath path(QPointF center, QPointF entry, QPointF exit, ChassisEdge intake, ChassisEdge exhaust,
                         bool clockwise, double a0, double sweep, double r0, double r1,
                         std::optional<QPointF> via = std::nullopt);

    static QPointF entryPoint(const ChassisLayout& layout, QPointF seat);
    static QPointF exitPoint(const ChassisLayout& layout, QPointF seat, double offset);

    // Five lanes spiralling around a seat; none for an index outside the layout's seats.
    static std::vector<XrayPath> standard(const ChassisLayout& layout, int seat);
    // From the entry point of `seat` to its exit point, with the ink's stops.
    static XrayLaneShading shading(const ChassisLayout& layout, QPointF seat, const XrayInk& ink);
    // The ink's stops along a lane: cool at the intake, warm at the exhaust.
    static QGradientStops stops(const XrayInk& ink);

    // Dash phases of lane j for a group phase.
    static double dashPhase(std::size_t position, double phase);
    static double finePhase(std::size_t position, double phase);

    // Where the painter's layer lies (canvas units): the lanes' control points and a margin; empty when
    // there is nothing to draw.
    static QRectF layerBounds(const std::vector<XrayLaneGroup>& groups);
    // Paints every group (glow, ghost, main, core, fine) into one layer and erases the fades from it.
    static void draw(QPainter& painter, const std::vector<XrayLaneGroup>& groups,
                     const std::vector<XrayFade>& fades, const XrayInk& ink);
};

QPointF toPoint(ChassisLayout::P p);

} // namespace norlo
