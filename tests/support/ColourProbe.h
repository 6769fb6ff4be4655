#pragma once
// Colour comparisons for pixel probes of rendered widgets.

#include <cstdlib>

#include <QColor>

namespace norlo::test {

// Whether two colours agree within a few steps per channel (antialiasing, rounding).
inline bool near(const QColor& a, const QColor& b, int tolerance = 3) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// `top` painted over an opaque `bottom` (source-over), as an opaque colour.
inline QColor over(const QColor& top, const QColor& bottom) {
    const double a = top.alphaF();
    return QColor::fromRgbF(static_cast<float>(top.redF() * a + bottom.redF() * (1 - a)),
                            static_cast<float>(top.greenF() * a + bottom.greenF() * (1 - a)),
                            static_cast<float>(top.blueF() * a + bottom.blueF() * (1 - a)));
}

} // namespace norlo::test
