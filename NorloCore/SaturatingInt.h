#pragma once
// The one way a double becomes an integer for display or geometry. A hand-edited settings file or a
// sensor that reports garbage can hand the views NaN, infinity or huge values; a plain cast of those is
// undefined behaviour, so every conversion goes through here.

#include <string>

namespace norlo {

enum class Rounding {
    towardZero,   // Int(x): truncation
    down,         // floor
    up,           // ceil
    toNearest,    // halves away from zero
    toNearestEven // halves to even (banker's rounding)
};

// Non-finite values give `ifNonFinite`; values beyond int's range give INT_MIN or INT_MAX.
int saturatingInt(double value, Rounding rounding = Rounding::towardZero, int ifNonFinite = 0);

// The whole number at or above value, saturating (0 when not finite).
inline int ceilInt(double value) {
    return saturatingInt(value, Rounding::up);
}

// The integer's digits ("-12", no grouping) or "—" for a non-finite value.
std::string integerText(double value, Rounding rounding = Rounding::towardZero);

} // namespace norlo
