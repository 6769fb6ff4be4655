#pragma once
// The curve plot's coordinates: speed over temperature in an area that starts 40 points from the left,
// with the temperature axis fixed at 30…100 °C and the speed axis topped at T.

#include <optional>
#include <vector>

#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include "NorloCore/FanCurve.h"

namespace norlo {

struct CurvePlotGeometry {
    static constexpr double areaLeft = 40;
    static constexpr double tempLow = 30;
    static constexpr double tempSpan = 70;
    static constexpr double speedDepth = 0.83; // speed 0 lies at 0.83 H
    static constexpr double floorDepth = 0.9;  // the filled area and the release band reach 0.9 H
    static constexpr double hitRadius = 30;    // a drag grabs the nearest dot within this distance
    static constexpr double dragThreshold = 2; // movement before a drag starts
    static constexpr double dotSize = 12;
    static constexpr double activeDotSize = 16; // hovered or dragged
    static constexpr double dotHitMargin = 10;
    static constexpr double liveMarkerSize = 10;
    static constexpr double lineWidth = 2.5;

    double width = 0;  // W
    double height = 0; // H
    double axisTop = 5000;

    CurvePlotGeometry(QSizeF size, double rpmMax)
        : width(size.width()), height(size.height()), axisTop(axisTopFor(rpmMax)) {}

    // T = max(⌈rpmMax / 200⌉ × 200, 5000).
    static double axisTopFor(double rpmMax);
    // The speed marks 1000…5000 at or above the hardware minimum (never past 5000, whatever T is).
    static std::vector<int> gridMarks(double hardwareMin);

    double areaWidth() const { return width - areaLeft; } // w
    // In the plot area's own coordinates.
    double x(double temp) const { return (temp - tempLow) / tempSpan * areaWidth(); }
    double y(double speed) const { return speedDepth * height * (1 - speed / axisTop); }
    QPointF at(const CurvePoint& p) const { return {x(p.temp), y(p.rpm)}; }
    // The temperature a double-click at x adds; none while the area has no width.
    std::optional<double> temperatureAt(double areaX) const;

    // The point within 30 of a location (area coordinates); ties go to the lower index.
    std::optional<int> nearestPoint(const std::vector<CurvePoint>& points, QPointF location) const;
    // Where a drag that began on `start` asks the point to go after a translation; nothing rounded or
    // clamped (the owner keeps the point in range). None while the plot has no size.
    std::optional<CurvePoint> dragged(const CurvePoint& start, QPointF translation) const;

    // The curve line (or its filled area) in a rectangle of the plot area: flat from the left edge to
    // the first point and from the last point to the right edge.
    static QPainterPath curvePath(const std::vector<CurvePoint>& points, QSizeF area, double yLow,
                                  double yHigh, bool filled);
};

// An arrow key's step on a focused point: ±1 °C (±5 with Shift) or ±50 RPM (±250 with Shift).
struct CurveNudge {
    double temp = 0;
    double rpm = 0;
    bool operator==(const CurveNudge&) const = default;
};
std::optional<CurveNudge> curveNudge(int qtKey, bool shift);

} // namespace norlo
