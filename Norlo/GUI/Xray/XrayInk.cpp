/*
 * Holds the two colour tables as function-local statics and derives translucent colours from them.
 * Each call returns the same object, and the lane sprites rely on that: they compare the table's
 * address to decide whether their pictures still fit.
 */
#include "Norlo/GUI/Xray/XrayInk.h"

#include <algorithm>

namespace norlo {

namespace {
QColor c(int r, int g, int b) {
    return QColor(r, g, b);
}
} // namespace

const XrayInk& XrayInk::dark() {
    // The values are matched to the struct's fields by position, from isLight and body to
    // onCoolPart. As nearly all are QColor, a field moved or inserted in the header shifts the
    // colours without a compile error, here and in light().
    static const XrayInk ink{false,
                             c(17, 26, 33),
                             c(9, 16, 22),
                             c(10, 15, 20),
                             c(233, 238, 241),
                             c(123, 135, 148),
                             c(233, 238, 241),
                             c(79, 168, 222),
                             c(127, 196, 236),
                             c(228, 179, 99),
                             c(233, 246, 252),
                             c(143, 182, 206),
                             c(159, 211, 232),
                             c(24, 36, 45),
                             c(14, 23, 32),
                             c(11, 18, 24),
                             c(7, 12, 17),
                             c(201, 220, 230)};
    return ink;
}

const XrayInk& XrayInk::light() {
    static const XrayInk ink{true,
                             c(230, 235, 239),
                             c(215, 222, 228),
                             c(205, 214, 220),
                             c(36, 51, 61),
                             c(91, 104, 117),
                             c(21, 34, 44),
                             c(24, 115, 168),
                             c(15, 94, 140),
                             c(185, 120, 31),
                             c(12, 62, 88),
                             c(46, 90, 117),
                             c(46, 127, 171),
                             c(242, 245, 247),
                             c(220, 227, 233),
                             c(213, 221, 227),
                             c(185, 196, 204),
                             c(8, 34, 46)};
    return ink;
}

QColor XrayInk::at(QColor colour, double opacity) {
    // The opacity replaces the colour's own rather than multiplying it: a half-opaque colour at
    // 0.7 gives 0.7, not 0.35. Values outside 0 to 1 are clamped first, so 1.4 gives 1.
    colour.setAlphaF(static_cast<float>(std::clamp(opacity, 0.0, 1.0)));
    return colour;
}

} // namespace norlo
