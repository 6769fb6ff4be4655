#pragma once
// Composing and filling a view's layers in bands of rows. Qt's raster engine blends or fills more rows than
// about a hundred in parts over its thread pool, a hand-off and a wake-up per part; the X-ray's air repaints
// 20 times a second, so its layers go in bands short enough that Qt blends them on the calling thread.

#include <QColor>
#include <QRect>
#include <QRectF>

class QImage;
class QPainter;

namespace norlo {

// Rows composed in one call.
inline constexpr int xrayBandRows = 48;

// The device pixels that `area` (view points) covers at `dpr`.
QRect devicePixels(QRect area, double dpr);
// Composes the part `area` (view points) of a layer drawn at the view's size.
void drawInBands(QPainter& p, const QImage& layer, QRect area);
// Fills `shape & area`.
void fillInBands(QPainter& p, const QRectF& shape, QRect area, const QColor& colour);

} // namespace norlo
