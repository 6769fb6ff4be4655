#include "Norlo/GUI/Control/CurveEditorGeometry.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include <QPainterPathStroker>

#include "NorloCore/SaturatingInt.h"

namespace norlo {

double CurveEditorGeometry::tempSpan() const {
    double span = grid.tempMax - grid.tempMin;
    return span > 0 && std::isfinite(span) ? span : 1;
}

double CurveEditorGeometry::rpmSpan() const {
    return grid.rpmMax > 0 && std::isfinite(grid.rpmMax) ? grid.rpmMax : 1;
}

double CurveEditorGeometry::x(double temp) const {
    return left + (temp - grid.tempMin) * plotWidth / tempSpan();
}

double CurveEditorGeometry::y(double rpm) const {
    return bottom - rpm / rpmSpan() * plotHeight;
}

double CurveEditorGeometry::tempAt(double px) const {
    return grid.tempMin + (px - left) / (plotWidth / tempSpan());
}

double CurveEditorGeometry::rpmAt(double py) const {
    return rpmSpan() * (bottom - py) / plotHeight;
}

double CurveEditorGeometry::gridStep() const {
    return grid.rpmMax > 5600 ? 1500 : 1000;
}

std::vector<double> CurveEditorGeometry::verticalLineTemps() const {
    std::vector<double> out;
    for (int k = 1; k < 1000; ++k) {
        double t = grid.tempMin + gridDegrees * k;
        if (!(t < grid.tempMax)) {
            break;
        }
        out.push_back(t);
    }
    return out;
}

std::vector<double> CurveEditorGeometry::horizontalLineRpms() const {
    std::vector<double> out;
    double s = gridStep();
    for (int k = 1; k < 1000; ++k) {
        double r = s * k;
        if (!(r < grid.rpmMax)) {
            break;
        }
        out.push_back(r);
    }
    return out;
}

std::vector<int> CurveEditorGeometry::temperatureLabels() const {
    std::vector<int> out;
    for (int k = 0; k < 1000; ++k) {
        double t = grid.tempMin + gridDegrees * k;
        if (!(t <= grid.tempMax)) {
            break;
        }
        out.push_back(saturatingInt(t, Rounding::towardZero));
    }
    return out;
}

std::string CurveEditorGeometry::speedLabel(double rpm) {
    std::array<char, 32> buf{};
    auto r = std::to_chars(buf.data(), buf.data() + buf.size(), rpm / 1000, std::chars_format::fixed, 1);
    if (r.ec != std::errc()) {
        return "—";
    }
    return std::string(buf.data(), r.ptr) + "k";
}

QPainterPath CurveEditorGeometry::curvePath(const std::vector<CurvePoint>& points, bool filled) const {
    QPainterPath p;
    if (points.empty()) {
        return p;
    }
    p.moveTo(left, y(points.front().rpm));
    for (const auto& pt : points) {
        p.lineTo(x(pt.temp), y(pt.rpm));
    }
    p.lineTo(right, y(points.back().rpm));
    if (filled) {
        p.lineTo(right, bottom);
        p.lineTo(left, bottom);
        p.closeSubpath();
    }
    return p;
}

QPainterPath CurveEditorGeometry::hitPath(const std::vector<CurvePoint>& points) const {
    QPainterPathStroker stroker;
    stroker.setWidth(hitBand);
    stroker.setCapStyle(Qt::FlatCap);
    stroker.setJoinStyle(Qt::MiterJoin);
    stroker.setMiterLimit(10);
    return stroker.createStroke(curvePath(points, false));
}

std::optional<int> CurveEditorGeometry::handleAt(const std::vector<CurvePoint>& points, QPointF at) const {
    for (int i = int(points.size()) - 1; i >= 0; --i) {
        QPointF d = at - handleCenter(points[std::size_t(i)]);
        if (QPointF::dotProduct(d, d) <= handleHitRadius * handleHitRadius) {
            return i;
        }
    }
    return std::nullopt;
}

QPointF CurveEditorGeometry::operatingPoint(const FanCurve& curve, double displayTemp) const {
    double held = std::min(std::max(displayTemp, grid.tempMin), grid.tempMax);
    return {x(held), y(curve.rpm(displayTemp))};
}

std::optional<CurveEditorGeometry::KeyStep> CurveEditorGeometry::keyStep(int key, bool shift,
                                                                         const CurvePoint& p) {
    const double degrees = shift ? 5 : 1;
    const double speed = shift ? 250 : 50;
    switch (key) {
    case Qt::Key_Left:
        return KeyStep{p.temp - degrees, p.rpm};
    case Qt::Key_Right:
        return KeyStep{p.temp + degrees, p.rpm};
    case Qt::Key_Up:
        return KeyStep{p.temp, p.rpm + speed};
    case Qt::Key_Down:
        return KeyStep{p.temp, p.rpm - speed};
    default:
        return std::nullopt;
    }
}

} // namespace norlo
