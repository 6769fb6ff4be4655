/*
 * Draws samples as one stroked line: paint() takes the bounds from SparklineRange::of on each call
 * and lets SeriesShape turn them and the samples into a path.
 */
#include "Norlo/GUI/Kit/Sparkline.h"

#include <QPainter>

#include "Norlo/GUI/Kit/SeriesShape.h"

namespace norlo {

SparklineRange SparklineRange::of(const std::vector<double>& values, std::optional<double> floor,
                                  std::optional<double> ceil) {
    SparklineRange r;
    std::optional<double> mn;
    std::optional<double> mx;
    for (double v : values) {
        if (!std::isfinite(v)) {
            continue;
        }
        mn = mn ? std::min(*mn, v) : v;
        mx = mx ? std::max(*mx, v) : v;
    }
    r.lo = floor ? *floor : mn.value_or(0);
    r.hi = ceil ? *ceil : mx.value_or(1);
    // Keeps the height above zero for later scaling: samples that all equal 40 give 40 to 40.001.
    // The negated test also catches a ceiling below the floor and a NaN ceiling.
    if (!(r.hi > r.lo + 0.001)) {
        r.hi = r.lo + 0.001;
    }
    return r;
}

void Sparkline::paint(QPainter& painter, const QRectF& rect) const {
    if (values.size() < 2) {
        return;
    }
    SparklineRange range = SparklineRange::of(values, floor, ceil);
    SeriesShape shape{values, range.lo, range.hi, false, true};
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, lineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.strokePath(shape.path(rect), pen);
    painter.restore();
}

} // namespace norlo
