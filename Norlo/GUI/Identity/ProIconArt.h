#pragma once
// The four application-icon styles other than classic, painted at nominal sizes of 64 and above on the
// 1024 canvas, already inset to the icon body and clipped to its rounded square.

#include <cstdint>
#include <optional>
#include <vector>

#include <QColor>
#include <QGradientStops>

#include "Norlo/AppCore/Settings/IdentityStyles.h"

class QPainter;

namespace norlo {

struct ProIconArt {
    struct Stop {
        std::uint32_t rgb;
        double opacity;
        double location;
    };
    // Offset and blur in device pixels: they do not scale with the icon.
    struct Shadow {
        double dy;
        double blur;
        std::uint32_t rgb;
        double opacity;
    };
    struct Line {
        std::uint32_t rgb;
        double opacity;
        double width;
    };

    static QColor color(std::uint32_t rgb, double opacity = 1);
    static QGradientStops gradient(const std::vector<Stop>& stops);

    static void blades(QPainter& painter, const std::vector<Stop>& leading, const std::vector<Stop>& trailing,
                       double strokeWidth, std::optional<Shadow> shadow, std::optional<Line> edge,
                       bool vertical);
    static void hub(QPainter& painter, double radius, const std::vector<Stop>& stops,
                    std::optional<Line> rim);
    static void rim(QPainter& painter, Line line);
    static void ring(QPainter& painter, double radius, Line line);
    static void arcs(QPainter& painter);

    static void aurora(QPainter& painter);
    static void vortex(QPainter& painter);
    static void milled(QPainter& painter);
    static void thermal(QPainter& painter);

    // The painter of a style other than classic (classic draws nothing here).
    static void paint(AppIconStyle style, QPainter& painter);
};

} // namespace norlo
