#pragma once
// A small trend line of recent samples, smooth and open, between given or the samples' own bounds. The
// sensors screen and the panel draw it.

#include <optional>
#include <vector>

#include <QColor>
#include <QRectF>

class QPainter;

namespace norlo {

// The vertical range a sparkline maps: the given bounds, else the samples' own, never empty.
struct SparklineRange {
    double lo = 0;
    double hi = 1;
    static SparklineRange of(const std::vector<double>& values, std::optional<double> floor,
                             std::optional<double> ceil);
    bool operator==(const SparklineRange&) const = default;
};

struct Sparkline {
    static constexpr double lineWidth = 1.5;

    std::vector<double> values;
    std::optional<double> floor;
    std::optional<double> ceil;
    QColor color;

    // Nothing for fewer than two samples; equal samples lie along the bottom edge.
    void paint(QPainter& painter, const QRectF& rect) const;
};

} // namespace norlo
