/*
 * Draws the icon back to front on a transparent square: a rounded tile with a vertical gradient,
 * then the mark filled over it, in colours picked by style beforehand.
 */
#include "Norlo/GUI/Identity/AppIcon.h"

#include <QLinearGradient>
#include <QPainter>

#include "Norlo/GUI/Identity/MarkShape.h"

namespace norlo {

QImage AppIcon::render(int size, AppIconStyle style) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = size;
    // These are the classic colours; milled replaces all three, the other styles just the mark.
    QColor tileTop(20, 28, 34), tileBottom(12, 17, 22), mark(79, 168, 222);
    switch (style) {
    case AppIconStyle::aurora:
        mark = QColor(127, 184, 206);
        break;
    case AppIconStyle::vortex:
        mark = QColor(232, 240, 244);
        break;
    case AppIconStyle::milled:
        tileTop = QColor(228, 234, 238);
        tileBottom = QColor(200, 208, 214);
        mark = QColor(18, 28, 36);
        break;
    case AppIconStyle::thermal:
        mark = QColor(224, 138, 84);
        break;
    case AppIconStyle::classic:
        break;
    }
    QLinearGradient g(0, 0, 0, s);
    g.setColorAt(0, tileTop);
    g.setColorAt(1, tileBottom);
    // Every inset scales with the size: at 100 pixels the tile spans 10 to 90 and the mark's box
    // 20 to 80.
    QRectF tile(s * 0.1, s * 0.1, s * 0.8, s * 0.8);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(tile, s * 0.18, s * 0.18);
    p.setBrush(mark);
    p.drawPath(MarkShape{}.path(tile.adjusted(s * 0.1, s * 0.1, -s * 0.1, -s * 0.1)));
    return image;
}

} // namespace norlo
