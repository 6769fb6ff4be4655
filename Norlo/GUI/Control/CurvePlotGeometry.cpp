/*
 * Maps curve points to positions in the plot area and pointer input back to temperatures and
 * speeds. The two directions must stay exact inverses: temperatureAt and dragged undo the scaling
 * of x() and y(), so a change to the axes has to reach both. Results are left unclamped, and an
 * area without size yields no value instead of a division by zero. curvePath takes its own area
 * and speed range, so it can draw outside the main plot's scale.
 */
#include "Norlo/GUI/Control/CurvePlotGeometry.h"

#include <algorithm>
#include <cmath>

#include <Qt>

namespace norlo {

// Rounds up to a whole step with a floor: 5100 / 200 is 25.5, which becomes 26 and gives 5200,
// while 3000 gives 5000.
double CurvePlotGeometry::axisTopFor(double rpmMax) {
    static constexpr double step = 200;
    static constexpr double lowest = 5000;
    if (!std::isfinite(rpmMax)) {
        return lowest;
    }
    return std::max(std::ceil(rpmMax / step) * step, lowest);
}

std::vector<int> CurvePlotGeometry::gridMarks(double hardwareMin) {
    std::vector<int> marks;
    for (int m = 1000; m <= 5000; m += 1000) {
        if (!(m < hardwareMin)) { // a hardware minimum that is not a number hides no mark
            marks.push_back(m);
        }
    }
    return marks;
}

std::optional<double> CurvePlotGeometry::temperatureAt(double areaX) const {
    const double w = areaWidth();
    // Written as a negated comparison so that a width that is not a number is refused too.
    if (!(w > 0) || !std::isfinite(areaX)) {
        return std::nullopt;
    }
    // With a width of 700, position 350 gives 350 / 700 × 70 + 30 = 65 °C.
    return areaX / w * tempSpan + tempLow;
}

std::optional<int> CurvePlotGeometry::nearestPoint(const std::vector<CurvePoint>& points,
                                                   QPointF location) const {
    std::optional<int> best;
    double bestDistance = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const QPointF p = at(points[i]);
        const double d = std::hypot(p.x() - location.x(), p.y() - location.y());
        if (!best || d < bestDistance) {
            best = static_cast<int>(i);
            bestDistance = d;
        }
    }
    if (!best || !(bestDistance <= hitRadius)) {
        return std::nullopt;
    }
    return best;
}

std::optional<CurvePoint> CurvePlotGeometry::dragged(const CurvePoint& start, QPointF translation) const {
    const double w = areaWidth();
    const double depth = speedDepth * height;
    if (!(w > 0) || !(depth > 0)) {
        return std::nullopt;
    }
    // Screen y grows downward, so the vertical movement is subtracted. At height 100 the depth is
    // 83, and moving up by 8.3 on a 5000 axis adds 500 RPM.
    CurvePoint p(start.temp + translation.x() / w * tempSpan, start.rpm - translation.y() / depth * axisTop);
    if (!std::isfinite(p.temp) || !std::isfinite(p.rpm)) {
        return std::nullopt;
    }
    return p;
}

QPainterPath CurvePlotGeometry::curvePath(const std::vector<CurvePoint>& points, QSizeF area, double yLow,
                                          double yHigh, bool filled) {
    QPainterPath path;
    if (points.empty()) {
        return path;
    }
    const double w = area.width();
    const double h = area.height();
    // yHigh lands on the top edge and yLow at speedDepth of the height, so the two must differ.
    const auto yOf = [&](double speed) { return (1 - (speed - yLow) / (yHigh - yLow)) * speedDepth * h; };
    const auto xOf = [&](double temp) { return (temp - tempLow) / tempSpan * w; };
    path.moveTo(0, yOf(points.front().rpm));
    for (const auto& p : points) {
        path.lineTo(xOf(p.temp), yOf(p.rpm));
    }
    path.lineTo(w, yOf(points.back().rpm));
    if (filled) {
        path.lineTo(w, floorDepth * h);
        path.lineTo(0, floorDepth * h);
        path.closeSubpath();
    }
    return path;
}

std::optional<CurveNudge> curveNudge(int qtKey, bool shift) {
    const double degrees = shift ? 5 : 1;
    const double speed = shift ? 250 : 50;
    switch (qtKey) {
    case Qt::Key_Left:
        return CurveNudge{-degrees, 0};
    case Qt::Key_Right:
        return CurveNudge{degrees, 0};
    case Qt::Key_Up:
        return CurveNudge{0, speed};
    case Qt::Key_Down:
        return CurveNudge{0, -speed};
    default:
        return std::nullopt;
    }
}

} // namespace norlo
