#pragma once
// A lane's shading kept only where the lane's stroke may go: per row of the stroke's reach, the columns
// from its first to its last pixel there, the rows packed one after another. A frame's dashes read their
// colours in a few short contiguous runs from it, where a shading image as large as the layer (some 2 MB a
// seat, read only along the lanes) had left the cache by the next frame and each dash's rows waited on it.

#include <cstddef>
#include <vector>

#include <QImage>
#include <QPoint>
#include <QRgb>

#include "Norlo/GUI/Xray/XrayCoverage.h"

namespace norlo {

class XrayShadeStrip {
public:
    XrayShadeStrip() = default;
    // The pixels of `shade` along each row of `reach` (Alpha8, its top left at `at` in the shade's pixels),
    // from the row's first to its last covered pixel and `margin` more each side, within the shade.
    XrayShadeStrip(const QImage& shade, const QImage& reach, QPoint at, int margin);

    // Whether every covered pixel of `coverage`, its top left at `at`, is kept.
    bool holds(const XrayCoverage::View& coverage, QPoint at) const;
    // The kept pixels as the blend reads them.
    XrayCoverage::ShadeRows rows() const { return {pixels_.data(), index_.data(), top_}; }
    std::size_t bytes() const;
    // Asks the processor for the kept pixels of `height` rows from row `top` ahead of their use.
    void prefetch(int top, int height) const;
    // The same for `count` bytes from `bytes`.
    static void prefetch(const void* bytes, std::size_t count);
    bool isEmpty() const { return pixels_.empty(); }

private:
    int top_ = 0;
    // By row from `top_`: the kept columns [from, to) in the shade's pixels, and where column 0 would be in
    // `pixels_` (before the row's first kept pixel, so it may be negative).
    std::vector<int> from_;
    std::vector<int> to_;
    std::vector<qsizetype> index_;
    std::vector<QRgb> pixels_;
};

} // namespace norlo
