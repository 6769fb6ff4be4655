#pragma once
// The look of a small state flip part-way through its animation (a chip chosen, a label turned bold): the
// colours of both states blended by the animation's progress. At 0 and 1 the states' own colours come back
// unchanged, so a view at rest draws exactly as without the animation.

#include <algorithm>
#include <cmath>

#include <QColor>
#include <QPainter>

namespace norlo {

inline QColor blendColour(const QColor& from, const QColor& to, double t) {
    if (!(t > 0)) {
        return from;
    }
    if (t >= 1) {
        return to;
    }
    const QColor a = from.toRgb();
    const QColor b = to.toRgb();
    auto mix = [t](float x, float y) { return x + (y - x) * float(t); };
    return QColor::fromRgbF(mix(a.redF(), b.redF()), mix(a.greenF(), b.greenF()), mix(a.blueF(), b.blueF()),
                            mix(a.alphaF(), b.alphaF()));
}

// Draws both states of a part that cannot blend (a label's weight, a symbol): `draw(false)` at 1 - t and
// `draw(true)` at t of the painter's opacity. At rest only one state is drawn, at full opacity.
template <class Draw> void crossFade(QPainter& painter, double t, Draw&& draw) {
    const double base = painter.opacity();
    const double s = std::clamp(std::isfinite(t) ? t : 1.0, 0.0, 1.0);
    for (bool on : {false, true}) {
        const double share = on ? s : 1 - s;
        if (share <= 0) {
            continue;
        }
        painter.setOpacity(base * share);
        draw(on);
    }
    painter.setOpacity(base);
}

} // namespace norlo
