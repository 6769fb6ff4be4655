/*
 * Finds the parts of 32-bit pictures that are worth repainting. One scan bounds the difference
 * between two pictures, another lists the painted runs of a sparse one, and a last step turns
 * device pixels into logical points. The scans build rectangles from their first and last pixel,
 * both included.
 */
#include "Norlo/GUI/Kit/ChangedPixels.h"

#include <algorithm>
#include <cstring>

#include <QRectF>

namespace norlo {

QRect changedPixels(const QImage& before, const QImage& after) {
    if (before.isNull() || after.isNull() || before.size() != after.size() ||
        before.format() != after.format() || before.depth() != 32) {
        // Pictures that are not 32 bits deep also end here, even when equal, because the scans
        // below read four bytes per pixel.
        return {QPoint(0, 0), before.size().expandedTo(after.size())};
    }
    const int w = after.width();
    const int h = after.height();
    const auto rowBytes = static_cast<std::size_t>(w) * 4;
    auto rowDiffers = [&](int y) {
        return std::memcmp(before.constScanLine(y), after.constScanLine(y), rowBytes) != 0;
    };
    int top = 0;
    while (top < h && !rowDiffers(top)) {
        ++top;
    }
    if (top == h) {
        return {};
    }
    int bottom = h - 1;
    // Row top is known to differ, so the search from below can stop there without comparing it
    // again.
    while (bottom > top && !rowDiffers(bottom)) {
        --bottom;
    }
    // Both start outside the picture, and each row searches only beyond the edges found so far:
    // once left is 40, later rows look at columns 0 to 39 alone. Row top differs somewhere, so
    // both are set by the end.
    int left = w;
    int right = -1;
    for (int y = top; y <= bottom; ++y) {
        const auto* a = reinterpret_cast<const quint32*>(before.constScanLine(y));
        const auto* b = reinterpret_cast<const quint32*>(after.constScanLine(y));
        for (int x = 0; x < left; ++x) {
            if (a[x] != b[x]) {
                left = x;
                break;
            }
        }
        for (int x = w - 1; x > right; --x) {
            if (a[x] != b[x]) {
                right = x;
                break;
            }
        }
    }
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

std::vector<QRect> paintedBands(const QImage& image, int bandRows, int gap) {
    std::vector<QRect> parts;
    if (image.isNull() || bandRows <= 0) {
        return parts;
    }
    if (image.format() != QImage::Format_ARGB32_Premultiplied && image.format() != QImage::Format_ARGB32) {
        // Only these formats are read pixel by pixel; any other counts as painted all over.
        parts.push_back(image.rect());
        return parts;
    }
    // A premultiplied pixel is transparent exactly when all of it is zero; a straight one when its alpha is.
    const quint32 mask = image.format() == QImage::Format_ARGB32 ? 0xff000000U : 0xffffffffU;
    const int w = image.width();
    const int h = image.height();
    std::vector<unsigned char> used(static_cast<std::size_t>(w));
    for (int top = 0; top < h; top += bandRows) {
        // The last band may be shorter: 50 rows in bands of 20 end at rows 19, 39 and 49.
        const int bottom = std::min(h, top + bandRows) - 1;
        std::fill(used.begin(), used.end(), 0);
        for (int y = top; y <= bottom; ++y) {
            const auto* row = reinterpret_cast<const quint32*>(image.constScanLine(y));
            for (int x = 0; x < w; ++x) {
                used[static_cast<std::size_t>(x)] |= static_cast<unsigned char>((row[x] & mask) != 0);
            }
        }
        // Runs of painted columns, joined across gaps narrower than `gap`.
        int x = 0;
        while (x < w) {
            while (x < w && used[static_cast<std::size_t>(x)] == 0) {
                ++x;
            }
            if (x == w) {
                break;
            }
            const int left = x;
            int right = x;
            // With gap 16 and the last painted column at 10, paint at column 26 joins the run,
            // while paint at column 27 starts a new one.
            while (x < w && x - right <= gap) {
                if (used[static_cast<std::size_t>(x)] != 0) {
                    right = x;
                }
                ++x;
            }
            parts.emplace_back(QPoint(left, top), QPoint(right, bottom));
            // Steps back to just after the last painted column; the loop above skips the clear
            // ones again.
            x = right + 1;
        }
    }
    return parts;
}

QRect coveringPoints(const QRect& pixels, double devicePixelRatio) {
    if (pixels.isEmpty()) {
        return {};
    }
    const double r = devicePixelRatio > 0 ? devicePixelRatio : 1;
    // Rounds outward so that no changed pixel is left out: at ratio 2, pixels 3 to 6 span points
    // 1.5 to 3.5 and give x = 1, width 3.
    return QRectF(pixels.x() / r, pixels.y() / r, pixels.width() / r, pixels.height() / r).toAlignedRect();
}

} // namespace norlo
