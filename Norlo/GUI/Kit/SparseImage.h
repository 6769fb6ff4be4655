#pragma once
// Images whose pixels lie in pages of their own, mapped as they are first written. The rows a drawing
// never touches take no memory, and the whole goes back to the system when the image goes, where the
// allocator would keep it (in the arena of whichever pooled thread drew it) for the process's life.
// For pictures of a whole layer's size.

#include <QImage>
#include <QSize>

namespace norlo {

// A 32-bit image of `pixels` whose every pixel is zero (clear, premultiplied); a null image when the memory
// cannot be had. It must stay the only holder of its pixels while drawn on: a copy that is detached takes
// memory of the whole size again.
QImage sparseImage(QSize pixels, QImage::Format format);
// sparseImage, or where that gives nothing an image of the allocator's, cleared.
QImage clearPicture(QSize pixels, QImage::Format format);
// A copy of a 32-bit `image` (its pixel ratio too) in pages of its own, or of the allocator's where those
// cannot be had.
QImage pictureCopy(const QImage& image);

} // namespace norlo
