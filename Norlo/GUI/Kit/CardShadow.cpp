/*
 * Draws a card's shadow from a cached picture. When the card's rounded size or the pixel ratio
 * changes, the card's shape is filled in opaque black inside a clear margin, its alpha is blurred,
 * and the result is kept; other paints only place that picture. The picture stays black, so of the
 * shadow's colour only the opacity takes effect, and it is applied while drawing.
 */
#include "Norlo/GUI/Kit/CardShadow.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "Norlo/GUI/Kit/Shapes.h"

namespace norlo {

namespace {

// Averages 2 * radius + 1 neighbours with a running sum, so a wider radius adds no work per sample
// after the first. Samples past either end repeat the end value. With radius 1, 0 0 9 0 0 becomes
// 0 3 3 3 0. The line must not be empty, and scratch must be as long as the line because the two
// are swapped.
void boxPass(std::vector<int>& line, std::vector<int>& scratch, int radius) {
    const int n = int(line.size());
    const int window = 2 * radius + 1;
    int sum = 0;
    for (int i = -radius; i <= radius; ++i) {
        sum += line[size_t(std::clamp(i, 0, n - 1))];
    }
    for (int i = 0; i < n; ++i) {
        scratch[size_t(i)] = sum / window;
        sum += line[size_t(std::min(i + radius + 1, n - 1))] - line[size_t(std::max(i - radius, 0))];
    }
    line.swap(scratch);
}

} // namespace

void CardShadow::blurAlpha(QImage& image, int radius) {
    if (radius < 1 || image.isNull()) {
        return;
    }
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = image.width();
    const int h = image.height();
    std::vector<int> alpha(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            alpha[size_t(y) * size_t(w) + size_t(x)] = qAlpha(row[x]);
        }
    }
    // Three passes share the radius: 24 gives passes of 8, and a radius below 3 still gets passes
    // of 1.
    const int pass = std::max(1, radius / 3);
    std::vector<int> line;
    std::vector<int> scratch;
    line.resize(size_t(w));
    scratch.resize(size_t(w));
    for (int y = 0; y < h; ++y) {
        std::copy_n(alpha.begin() + y * w, w, line.begin());
        for (int k = 0; k < 3; ++k) {
            boxPass(line, scratch, pass);
        }
        std::copy_n(line.begin(), w, alpha.begin() + y * w);
    }
    line.resize(size_t(h));
    scratch.resize(size_t(h));
    for (int x = 0; x < w; ++x) {
        for (int y = 0; y < h; ++y) {
            line[size_t(y)] = alpha[size_t(y) * size_t(w) + size_t(x)];
        }
        for (int k = 0; k < 3; ++k) {
            boxPass(line, scratch, pass);
        }
        for (int y = 0; y < h; ++y) {
            alpha[size_t(y) * size_t(w) + size_t(x)] = line[size_t(y)];
        }
    }
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int a = alpha[size_t(y) * size_t(w) + size_t(x)];
            // Black with any alpha is a valid premultiplied pixel, so no colour has to be scaled.
            row[x] = qRgba(0, 0, 0, a);
        }
    }
}

void CardShadow::paint(QPainter& p, const QRectF& card, double devicePixelRatio) {
    const QSize size = card.size().toSize();
    if (size.isEmpty()) {
        return;
    }
    const double ratio = std::max(1.0, devicePixelRatio);
    // Blur and corner radius are fixed at construction, so size and ratio are the whole cache key.
    if (size != cachedFor_ || ratio != cachedRatio_) {
        // The margin leaves room for the blur to spread: a blur of 10 gets 15 points on each side.
        const double margin = std::ceil(blur_ * 1.5);
        QImage img(int(std::ceil((size.width() + 2 * margin) * ratio)),
                   int(std::ceil((size.height() + 2 * margin) * ratio)), QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        {
            QPainter ip(&img);
            ip.setRenderHint(QPainter::Antialiasing);
            ip.scale(ratio, ratio);
            ip.fillPath(continuousRoundedRect(QRectF(margin, margin, size.width(), size.height()), corner_),
                        QColor(0, 0, 0, 255));
        }
        blurAlpha(img, int(std::round(blur_ * ratio)));
        // Set only after painting, which scaled by hand; from here on drawImage measures the
        // picture in logical points.
        img.setDevicePixelRatio(ratio);
        cached_ = img;
        cachedFor_ = size;
        cachedRatio_ = ratio;
    }
    const double margin = std::ceil(blur_ * 1.5);
    p.save();
    p.setOpacity(p.opacity() * color_.alphaF());
    p.drawImage(card.topLeft() + offset_ - QPointF(margin, margin), cached_);
    p.restore();
}

} // namespace norlo
