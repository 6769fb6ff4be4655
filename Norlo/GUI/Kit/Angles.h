#pragma once
// Angle units: QPainter's arcs take sixteenths of a degree, the standard library's trigonometry radians.

#include <numbers>

namespace norlo {

inline constexpr int qtDegrees = 16; // QPainter arc units in one degree
inline constexpr double degreesToRadians = std::numbers::pi / 180;
inline constexpr double radiansToDegrees = 180 / std::numbers::pi;

} // namespace norlo
