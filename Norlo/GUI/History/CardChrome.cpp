/*
 * Draws a card's soft shadow and its rounded face with QPainter. A shadow request becomes an
 * integer key; the key finds or builds a blurred, tinted image, which is then drawn around the
 * moved rectangle. Those images sit in one unlocked static list, so calls must not run at the same
 * time on several threads. The card face can go through a PaintCache, which runs the plain
 * paintCard at the origin.
 */
#include "Norlo/GUI/History/CardChrome.h"

#include <algorithm>
#include <cmath>
#include <list>
#include <tuple>
#include <vector>

#include <QImage>

#include "Norlo/GUI/Kit/PaintCache.h"
#include "Norlo/GUI/Kit/Shapes.h"
#include "Norlo/GUI/Kit/Theme.h"
#include "NorloCore/SaturatingInt.h"

namespace norlo {

namespace {

// One horizontal then one vertical running-sum pass over the alpha channel.
void boxBlurAlpha(QImage& image, int r) {
    if (r < 1) {
        return;
    }
    const int w = image.width();
    const int h = image.height();
    // Holds the untouched alpha of one row or column, since the pass overwrites pixels whose old
    // values the window still has to subtract.
    std::vector<int> line(std::size_t(std::max(w, h)));
    auto pass = [&](int count, int length, auto at) {
        for (int c = 0; c < count; ++c) {
            for (int i = 0; i < length; ++i) {
                line[std::size_t(i)] = qAlpha(*at(c, i));
            }
            int sum = 0;
            // Pixels beyond the ends count as transparent. With r = 1, alphas 0, 0, 255, 0, 0
            // become 0, 85, 85, 85, 0.
            for (int i = -r; i <= r; ++i) {
                sum += (i >= 0 && i < length) ? line[std::size_t(i)] : 0;
            }
            const int window = 2 * r + 1;
            for (int i = 0; i < length; ++i) {
                const int a = sum / window;
                *at(c, i) = qRgba(0, 0, 0, a);
                const int out = i - r;
                const int in = i + r + 1;
                sum -= (out >= 0) ? line[std::size_t(out)] : 0;
                sum += (in < length) ? line[std::size_t(in)] : 0;
            }
        }
    };
    // The second pass reads the first one's output, which makes the blur two-dimensional; its
    // lambda swaps the arguments so that c walks columns.
    pass(h, w, [&](int row, int col) { return reinterpret_cast<QRgb*>(image.scanLine(row)) + col; });
    pass(w, h, [&](int col, int row) { return reinterpret_cast<QRgb*>(image.scanLine(row)) + col; });
}

// What a mask depends on. Position is left out, so equal cards at different places share one
// image.
struct ShadowKey {
    int width;
    int height;
    int radius;
    int blur;
    int scale;
    QRgb color;
    bool operator==(const ShadowKey&) const = default;
};

// The blurred shape in the shadow's colour at device scale; a few sizes are kept, since a screen's cards
// share one or two sizes.
const QImage& shadowMask(const ShadowKey& key) {
    static std::list<std::pair<ShadowKey, QImage>> cache;
    for (auto it = cache.begin(); it != cache.end(); ++it) {
        if (it->first == key) {
            // Moves the hit to the front without copying its image, so the list stays ordered by
            // last use.
            cache.splice(cache.begin(), cache, it);
            return cache.front().second;
        }
    }
    // Room for the blur to spread, in device pixels; paintShadow must subtract the same margin in
    // logical units. Blur 14 at scale 2 gives a margin of 56, while three passes of radius 9 reach
    // 27.
    const int margin = key.blur * key.scale * 2;
    QImage image(key.width * key.scale + 2 * margin, key.height * key.scale + 2 * margin,
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(
            continuousRoundedRect(QRectF(margin, margin, key.width * key.scale, key.height * key.scale),
                                  key.radius * key.scale),
            Qt::black);
    }
    // Three box passes approximate a Gaussian of about half the radius.
    const int r = std::max(1, key.blur * key.scale / 3);
    for (int i = 0; i < 3; ++i) {
        boxBlurAlpha(image, r);
    }
    {
        QPainter p(&image);
        // Keeps the mask's alpha, multiplied by the colour's own, and replaces the black.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(image.rect(), QColor::fromRgba(key.color));
    }
    // Set after all painting, which works in device pixels; from here the image draws at its
    // logical size.
    image.setDevicePixelRatio(key.scale);
    cache.emplace_front(key, std::move(image));
    if (cache.size() > 12) {
        cache.pop_back();
    }
    return cache.front().second;
}

} // namespace

void CardChrome::paintShadow(QPainter& painter, const QRectF& rect, double cornerRadius, const QColor& color,
                             double blur, QPointF offset) {
    if (color.alpha() == 0 || rect.isEmpty()) {
        return;
    }
    const QRectF shifted = rect.translated(offset);
    // Such a blur would round to 0 in the key, so the sharp shape is painted directly.
    if (blur < 0.5) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(continuousRoundedRect(shifted, cornerRadius), color);
        painter.restore();
        return;
    }
    const int scale = painter.device() != nullptr && painter.device()->devicePixelRatioF() > 1.5 ? 2 : 1;
    // Sizes round up, so 100.2 wide uses a 101 mask; the fractional position is kept for drawing.
    const ShadowKey key{saturatingInt(rect.width(), Rounding::up),
                        saturatingInt(rect.height(), Rounding::up),
                        saturatingInt(cornerRadius, Rounding::toNearest),
                        saturatingInt(blur, Rounding::toNearest),
                        scale,
                        color.rgba()};
    const QImage& tinted = shadowMask(key);
    const double margin = key.blur * 2;
    painter.drawImage(QPointF(shifted.left() - margin, shifted.top() - margin), tinted);
}

void CardChrome::paintCard(QPainter& painter, const QRectF& rect, const Theme& theme, PaintCache& cache) {
    PaintKey key;
    // A colour newly used by the plain paintCard must join this key, or a stale picture could be
    // copied.
    key << theme.card << theme.hairline;
    const QSizeF size = rect.size();
    cache.paint(painter, rect.topLeft(), size.toSize(), key.bytes(),
                [&theme, size](QPainter& p) { paintCard(p, QRectF(QPointF(0, 0), size), theme); });
}

void CardChrome::paintCard(QPainter& painter, const QRectF& rect, const Theme& theme) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The one-unit pen is centred on the path, so half a unit of inset keeps the hairline inside
    // rect.
    const QRectF edge = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath shape = continuousRoundedRect(edge, radius);
    painter.fillPath(shape, theme.card);
    painter.setPen(QPen(theme.hairline, 1));
    painter.drawPath(shape);
    painter.restore();
}

} // namespace norlo
