#include "NorloCore/FanCurve.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "NorloCore/JsonFields.h"
#include "NorloCore/NumberFormat.h"

namespace norlo {

namespace {

constexpr double neighbourGap = 3; // °C a moved point keeps from each neighbour
constexpr double speedStep = 20;   // RPM

} // namespace

std::optional<nlohmann::json> CurvePoint::toJson() const {
    if (!std::isfinite(temp) || !std::isfinite(rpm)) {
        return std::nullopt;
    }
    return nlohmann::json{{"temp", temp}, {"rpm", rpm}};
}

std::optional<CurvePoint> CurvePoint::fromJson(const nlohmann::json& value) {
    return jsonDecoded(value, [](const nlohmann::json& v) {
        return CurvePoint(jsonNumber(v, "temp"), jsonNumber(v, "rpm"));
    });
}

double FanCurve::rpm(double temp) const {
    if (points.empty()) {
        return 0;
    }
    if (temp <= points.front().temp) {
        return points.front().rpm;
    }
    if (points.size() == 1 || temp >= points.back().temp) {
        return points.back().rpm;
    }
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        const auto& a = points[i];
        const auto& b = points[i + 1];
        if (b.temp >= temp) {
            // Every earlier right end lay below temp, so a.temp < temp <= b.temp: no division by zero.
            return a.rpm + (temp - a.temp) / (b.temp - a.temp) * (b.rpm - a.rpm);
        }
    }
    // Only a temperature that compares with nothing (NaN) gets here.
    return points.back().rpm;
}

void FanCurve::movePoint(int index, double temp, double rpm) {
    if (index < 0 || static_cast<std::size_t>(index) >= points.size()) {
        return;
    }
    if (!std::isfinite(temp) || !std::isfinite(rpm)) {
        return; // a gesture never asks for this; a NaN would break every later interpolation
    }
    auto i = static_cast<std::size_t>(index);
    double low = i > 0 ? points[i - 1].temp + neighbourGap : grid.tempMin;
    double high = i + 1 < points.size() ? points[i + 1].temp - neighbourGap : grid.tempMax;
    // Raise first, then lower: when the bounds cross the upper one wins (std::clamp forbids lo > hi).
    double t = std::round(temp);
    if (t < low) {
        t = low;
    }
    if (t > high) {
        t = high;
    }
    double r = roundToStep(rpm, speedStep);
    if (r < 0) {
        r = 0;
    }
    if (r > grid.rpmMax) {
        r = grid.rpmMax;
    }
    points[i] = CurvePoint(t, r);
}

std::optional<int> FanCurve::addPoint(double temp) {
    if (points.size() >= maxPoints || !std::isfinite(temp)) {
        return std::nullopt;
    }
    double t = std::round(temp);
    double r = roundToStep(rpm(t), speedStep);
    std::size_t at = 0;
    while (at < points.size() && !(points[at].temp > t)) {
        ++at;
    }
    points.insert(points.begin() + static_cast<std::ptrdiff_t>(at), CurvePoint(t, r));
    return static_cast<int>(at);
}

bool FanCurve::removePoint(int index) {
    if (points.size() < minPoints + 1 || index < 0 || static_cast<std::size_t>(index) >= points.size()) {
        return false;
    }
    points.erase(points.begin() + index);
    return true;
}

std::optional<nlohmann::json> curvePointsToJson(const std::vector<CurvePoint>& points) {
    return jsonArrayOf(points, [](const CurvePoint& p) { return p.toJson(); });
}

std::vector<CurvePoint> curvePointsFromJson(const nlohmann::json& array) {
    if (!array.is_array()) {
        throw JsonFieldError("a curve is not a list");
    }
    std::vector<CurvePoint> points;
    points.reserve(array.size());
    for (const auto& item : array) {
        points.emplace_back(jsonNumber(item, "temp"), jsonNumber(item, "rpm"));
    }
    return points;
}

} // namespace norlo
