/*
 * Copies onto the painter just those pixels of each piece that fall within the asked area.
 */
#include "Norlo/GUI/Xray/XrayPieces.h"

#include <QPainter>

namespace norlo {

void drawPieces(QPainter& p, const std::vector<XrayPiece>& pieces, QRect area, double dpr) {
    // Rounded outwards: at dpr 1.5, x = 1 and width 1 span 1.5 to 3, so pixels 1 and 2.
    const QRect pixels =
        QRectF(area.x() * dpr, area.y() * dpr, area.width() * dpr, area.height() * dpr).toAlignedRect();
    for (const XrayPiece& piece : pieces) {
        const QRect part = piece.rect & pixels;
        if (!part.isEmpty()) {
            p.drawImage(QRectF(part.x() / dpr, part.y() / dpr, part.width() / dpr, part.height() / dpr),
                        piece.image, part.translated(-piece.rect.topLeft()));
        }
    }
}

} // namespace norlo
