#pragma once
// An image whose pixels lie in pages of their own, mapped as they are first written: the rows a drawing
// never touches take no memory. For a picture of a whole layer's size of which only a part is drawn on.

#include <QImage>
#include <QSize>

namespace norlo {

// A 32-bit image of `pixels` (uninitialised where drawn, zeros elsewhere; a null image when the memory
// cannot be had). It must stay the only holder of its pixels while drawn on: a copy that is detached
// takes memory of the whole size again.
QImage sparseImage(QSize pixels, QImage::Format format);

} // namespace norlo
