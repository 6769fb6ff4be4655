#pragma once
// The curve editor's plot: a 560 × 280 canvas whose plot area runs from x 44 to 548 and y 12 to 248,
// mapping the fan grid's temperatures and speeds both ways, with its grid lines, labels and hit rules.

#include <optional>
#include <string>
#include <vector>

#include <QPainterPath>
#include <QPointF>

#include "NorloCore/FanCurve.h"

namespace norlo {

struct CurveEditorGeometry {
    static constexpr double canvasWidth = 560;
    static constexpr double canvasHeight = 280;
    static constexpr double left = 44;
    static constexpr double right = 548;
    static constexpr double top = 12;
    static constexpr double bottom = 248;
    static constexpr double plotWidth = right - left;
    static constexpr double plotHeight = bottom - top;
    static constexpr double padding = 12;
    static constexpr double handleSize = 12;
    static constexpr double handleHitRadius = 14; // the handle inset by −8
    static constexpr double hitBand = 16;
    static constexpr double gridDegrees = 10;

    FanGrid grid;

    // A grid with no speed range or no temperature span is drawn as if it spanned 1, never as NaN.
    double tempSpan() const;
    double rpmSpan() const;
    double x(double temp) const;
    double y(double rpm) const;
    double tempAt(double x) const;
    double rpmAt(double y) const;
    double floorY() const { return y(grid.hardwareMin); }
    // 1500 above 5600 RPM, else 1000.
    double gridStep() const;
    // Inner vertical lines every 10 °C (none on the edges).
    std::vector<double> verticalLineTemps() const;
    // Horizontal lines and speed labels at each step below rpmMax.
    std::vector<double> horizontalLineRpms() const;
    // Temperature labels every 10 °C from tMin up to and including tMax, truncated to whole degrees.
    std::vector<int> temperatureLabels() const;
    // "1.5k".
    static std::string speedLabel(double rpm);

    // Flat from the left edge to the first point, through every point, flat to the right edge.
    QPainterPath curvePath(const std::vector<CurvePoint>& points, bool filled) const;
    // The 16-point band along the curve line that takes a double click.
    QPainterPath hitPath(const std::vector<CurvePoint>& points) const;
    QPointF handleCenter(const CurvePoint& point) const { return {x(point.temp), y(point.rpm)}; }
    // The handle under a position, the last one drawn (topmost) first.
    std::optional<int> handleAt(const std::vector<CurvePoint>& points, QPointF at) const;
    // The live dot: the temperature held to the grid, the speed of the curve at the real temperature.
    QPointF operatingPoint(const FanCurve& curve, double displayTemp) const;

    struct KeyStep {
        double temp = 0;
        double rpm = 0;
    };
    // The new place of a point for an arrow key (Qt::Key), Shift taking larger steps; none for other keys.
    static std::optional<KeyStep> keyStep(int key, bool shift, const CurvePoint& point);
};

} // namespace norlo
