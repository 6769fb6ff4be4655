#pragma once
// A fan curve: temperature (°C) -> fan speed (RPM), and the editing steps the curve editors use.

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace norlo {

struct CurvePoint {
    double temp = 0; // °C
    double rpm = 0;  // RPM

    CurvePoint() = default;
    CurvePoint(double temp, double rpm) : temp(temp), rpm(rpm) {}

    // {"temp": number, "rpm": number}; absent when a speed or temperature is not finite.
    std::optional<nlohmann::json> toJson() const;
    // Absent when either key is missing or not a number.
    static std::optional<CurvePoint> fromJson(const nlohmann::json& value);

    bool operator==(const CurvePoint&) const = default;
};

// The axes of one fan's curve.
struct FanGrid {
    double tempMin = 0;     // °C, lowest temperature the first point may be moved to
    double tempMax = 0;     // °C, highest temperature the last point may be moved to
    double rpmMax = 0;      // RPM, no point may be moved above it
    double hardwareMin = 0; // RPM, below it the fan is handed back to the system

    bool operator==(const FanGrid&) const = default;
};

struct FanCurve {
    static constexpr std::size_t maxPoints = 6;
    static constexpr std::size_t minPoints = 2;

    std::vector<CurvePoint> points; // ascending temperature
    FanGrid grid;

    FanCurve() = default;
    // Keeps the points as given: stored or scaled data may hold any number of them.
    FanCurve(std::vector<CurvePoint> points, FanGrid grid) : points(std::move(points)), grid(grid) {}

    // Straight lines between the points, flat beyond the ends; 0 without points.
    double rpm(double temp) const;

    // Replaces one point, rounded to whole degrees and 20-RPM steps, kept 3 °C from its neighbours
    // (the upper bound wins when they are closer) and within the grid. A bad index does nothing.
    void movePoint(int index, double temp, double rpm);
    // Inserts a point on the curve at the rounded temperature, after points of equal temperature.
    // Absent when the curve is full.
    std::optional<int> addPoint(double temp);
    // Removes one point unless that would leave fewer than two.
    bool removePoint(int index);

    bool operator==(const FanCurve&) const = default;
};

// Points in a JSON array; absent when any number is not finite.
std::optional<nlohmann::json> curvePointsToJson(const std::vector<CurvePoint>& points);
// Throws JsonFieldError (or a nlohmann exception) when the value is not an array of points.
std::vector<CurvePoint> curvePointsFromJson(const nlohmann::json& array);

} // namespace norlo

template <> struct std::hash<norlo::CurvePoint> {
    std::size_t operator()(const norlo::CurvePoint& p) const noexcept {
        // +0 and -0 compare equal, so they must hash alike.
        std::size_t t = std::hash<double>{}(p.temp == 0 ? 0.0 : p.temp);
        std::size_t r = std::hash<double>{}(p.rpm == 0 ? 0.0 : p.rpm);
        return t ^ (r + 0x9e3779b97f4a7c15ULL + (t << 6) + (t >> 2));
    }
};
