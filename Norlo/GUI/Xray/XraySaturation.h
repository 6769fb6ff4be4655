#pragma once
// Colour saturation of a composed X-ray picture: the inspected view greys the chassis around the card.

#include <QRect>

class QImage;

namespace norlo {

// Mixes every pixel of a premultiplied image towards its luma: saturation 1 (or more) leaves it, 0 makes
// it grey.
void desaturate(QImage& image, double saturation);
// The same within `pixels` alone.
void desaturate(QImage& image, double saturation, QRect pixels);

} // namespace norlo
