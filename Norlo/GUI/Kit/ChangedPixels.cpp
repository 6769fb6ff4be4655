#include "Norlo/GUI/Kit/ChangedPixels.h"

#include <algorithm>
#include <cstring>

#include <QRectF>

namespace norlo {

QRect changedPixels(const QImage& before, const QImage& after) {
    if (before.isNull() || after.isNull() || before.size() != after.size() ||
        before.format() != after.format() || before.depth() != 32) {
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
    while (bottom > top && !rowDiffers(bottom)) {
        --bottom;
    }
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

QRect coveringPoints(const QRect& pixels, double devicePixelRatio) {
    if (pixels.isEmpty()) {
        return {};
    }
    const double r = devicePixelRatio > 0 ? devicePixelRatio : 1;
    return QRectF(pixels.x() / r, pixels.y() / r, pixels.width() / r, pixels.height() / r).toAlignedRect();
}

} // namespace norlo
