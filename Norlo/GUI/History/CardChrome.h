#pragma once
// The look of the history screen's cards: a soft shadow under a rounded card with a hairline edge.

#include <QColor>
#include <QPainter>
#include <QPointF>
#include <QRectF>

namespace norlo {

class PaintCache;
struct Theme;

struct CardChrome {
    static constexpr double radius = 14;
    static constexpr double padding = 16;
    static constexpr double shadowRadius = 14;
    static constexpr double shadowOffsetY = 8;

    // A blurred copy of the rounded rectangle in the colour, moved by offset; blur is the shadow's radius.
    static void paintShadow(QPainter& painter, const QRectF& rect, double cornerRadius, const QColor& color,
                            double blur, QPointF offset);
    // The card's own fill and hairline edge (the shadow is painted by whoever holds the card).
    static void paintCard(QPainter& painter, const QRectF& rect, const Theme& theme);
    // The same copied from a picture kept in `cache`, drawn again when the size or the colours change: a
    // card repainted for new figures does not rasterise its rounded edge again.
    static void paintCard(QPainter& painter, const QRectF& rect, const Theme& theme, PaintCache& cache);
};

} // namespace norlo
