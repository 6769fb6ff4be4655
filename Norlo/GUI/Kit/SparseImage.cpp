/*
 * Allocates 32-bit images on anonymous memory mappings, so that pages take up memory only once
 * touched. clearPicture and pictureCopy try sparseImage first and fall back to ordinary QImage
 * storage when it returns a null image.
 */
#include "Norlo/GUI/Kit/SparseImage.h"

#include <cstddef>
#include <cstring>

#include <sys/mman.h>

namespace norlo {

namespace {

struct PixelPages {
    void* start = nullptr;
    std::size_t length = 0;
};

void unmap(void* info) {
    auto* mapping = static_cast<PixelPages*>(info);
    munmap(mapping->start, mapping->length);
    delete mapping;
}

} // namespace

QImage sparseImage(QSize pixels, QImage::Format format) {
    if (pixels.isEmpty() || QImage::toPixelFormat(format).bitsPerPixel() != 32) {
        return {};
    }
    const auto stride = static_cast<qsizetype>(pixels.width()) * 4;
    const auto length = static_cast<std::size_t>(stride) * static_cast<std::size_t>(pixels.height());
    // Pages of its own, never the allocator's (whose free memory is mostly resident already).
    void* start = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (start == MAP_FAILED) {
        return {};
    }
    auto* mapping = new PixelPages{start, length};
    // The image does not own the pixels itself: Qt calls unmap with this record when the last
    // QImage sharing them goes away.
    return {static_cast<uchar*>(start), pixels.width(), pixels.height(), stride, format, &unmap, mapping};
}

QImage clearPicture(QSize pixels, QImage::Format format) {
    QImage image = sparseImage(pixels, format);
    if (image.isNull()) {
        image = QImage(pixels, format);
        // Needed only here, since QImage leaves new pixels uninitialised while an anonymous
        // mapping starts as zeros.
        image.fill(0);
    }
    return image;
}

QImage pictureCopy(const QImage& image) {
    QImage copy = sparseImage(image.size(), image.format());
    if (copy.isNull()) {
        return image.copy();
    }
    const auto row = static_cast<std::size_t>(image.width()) * 4;
    for (int y = 0; y < image.height(); ++y) {
        // Copies row by row because the source may have a different stride.
        std::memcpy(copy.scanLine(y), image.constScanLine(y), row);
    }
    copy.setDevicePixelRatio(image.devicePixelRatio());
    return copy;
}

} // namespace norlo
