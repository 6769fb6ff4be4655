/*
 * Rounds a double as asked and clamps it into int's range before casting, and builds the integer's
 * text on top of that.
 */
#include "NorloCore/SaturatingInt.h"

#include <charconv>
#include <climits>
#include <cmath>

namespace norlo {

int saturatingInt(double value, Rounding rounding, int ifNonFinite) {
    if (!std::isfinite(value)) {
        return ifNonFinite;
    }
    double r = value;
    switch (rounding) {
    case Rounding::towardZero:
        r = std::trunc(value);
        break;
    case Rounding::down:
        r = std::floor(value);
        break;
    case Rounding::up:
        r = std::ceil(value);
        break;
    case Rounding::toNearest:
        r = std::round(value);
        break;
    case Rounding::toNearestEven:
        r = std::nearbyint(value);
        break;
    }
    // Both limits are exact as doubles, and testing them first matters because casting a value
    // outside int's range is undefined.
    if (r <= static_cast<double>(INT_MIN)) {
        return INT_MIN;
    }
    if (r >= static_cast<double>(INT_MAX)) {
        return INT_MAX;
    }
    return static_cast<int>(r);
}

std::string integerText(double value, Rounding rounding) {
    if (!std::isfinite(value)) {
        return "\u2014";
    }
    // The longest int, "-2147483648", takes 11 characters, so the conversion cannot run out of
    // room.
    char buf[16];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, saturatingInt(value, rounding));
    (void)ec;
    return std::string(buf, end);
}

} // namespace norlo
