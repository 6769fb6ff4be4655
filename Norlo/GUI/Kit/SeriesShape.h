#pragma once
// The outline of a sample series in a rectangle: sample i at x = i·W/(n−1), the ceiling 4 points below the
// top and the floor on the bottom edge. Sparklines and chart traces draw through it.

#include <vector>

#include <QPainterPath>
#include <QRectF>

namespace norlo {

struct SeriesShape {
    static constexpr double topInset = 4;

    std::vector<double> values;
    double floor = 0;
    double ceil = 1;
    bool closed = false; // each run closed down to the bottom edge
    bool smooth = false; // monotone cubic segments instead of straight lines

    // Nothing for fewer than two samples. The line breaks at non-finite samples; a run of one sample is
    // skipped.
    QPainterPath path(const QRectF& rect) const;
    // The part of a smooth series without gaps from sample `first` to sample `last`, each segment the same
    // curve as in path(), for drawing again only the part of a stored picture that changed. Closed, its
    // sides run down to the bottom at `first` and `last`. Empty when a sample is not finite.
    QPainterPath span(const QRectF& rect, std::size_t first, std::size_t last) const;
};

} // namespace norlo
