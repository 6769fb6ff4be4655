/*
 * Cuts an image blend or a fill into strips of at most xrayBandRows rows, each its own painter
 * call; the strips meet without overlapping.
 */
#include "Norlo/GUI/Xray/XrayBands.h"

#include <algorithm>

#include <QImage>
#include <QPainter>

namespace norlo {

QRect devicePixels(QRect area, double dpr) {
    return QRectF(area.x() * dpr, area.y() * dpr, area.width() * dpr, area.height() * dpr).toAlignedRect();
}

void drawInBands(QPainter& p, const QImage& layer, QRect area) {
    // An area wholly outside the layer leaves an empty rectangle, whose bottom lies above its top,
    // so the loop does not run.
    const QRect pixels = devicePixels(area, layer.devicePixelRatio()) & layer.rect();
    const double dpr = layer.devicePixelRatio();
    for (int y = pixels.top(); y <= pixels.bottom(); y += xrayBandRows) {
        // bottom() is the last row itself, hence the + 1: 100 rows go as 48, 48 and 4.
        const QRect band(pixels.left(), y, pixels.width(), std::min(xrayBandRows, pixels.bottom() + 1 - y));
        p.drawImage(QRectF(band.x() / dpr, band.y() / dpr, band.width() / dpr, band.height() / dpr), layer,
                    band);
    }
}

void fillInBands(QPainter& p, const QRectF& shape, QRect area, const QColor& colour) {
    for (int y = area.top(); y <= area.bottom(); y += xrayBandRows) {
        const QRectF band =
            shape & QRectF(area.left(), y, area.width(), std::min(xrayBandRows, area.bottom() + 1 - y));
        if (!band.isEmpty()) {
            p.fillRect(band, colour);
        }
    }
}

} // namespace norlo
