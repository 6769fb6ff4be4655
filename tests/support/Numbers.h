#pragma once
// Values the numeric tests share: the non-finite inputs every rule must survive, and degrees to radians.

#include <limits>
#include <numbers>

namespace norlo::test {

inline constexpr double nan = std::numeric_limits<double>::quiet_NaN();
inline constexpr double inf = std::numeric_limits<double>::infinity();

// Radians in one degree.
inline constexpr double kDeg = std::numbers::pi / 180;

} // namespace norlo::test
