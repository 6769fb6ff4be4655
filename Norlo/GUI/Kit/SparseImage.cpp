#include "Norlo/GUI/Kit/SparseImage.h"

#include <cstddef>

#include <sys/mman.h>

namespace norlo {

namespace {

struct Mapping {
    void* start = nullptr;
    std::size_t length = 0;
};

void unmap(void* info) {
    auto* mapping = static_cast<Mapping*>(info);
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
    auto* mapping = new Mapping{start, length};
    return {static_cast<uchar*>(start), pixels.width(), pixels.height(), stride, format, &unmap, mapping};
}

} // namespace norlo
