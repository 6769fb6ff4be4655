#include "Norlo/GUI/Xray/XrayGlow.h"

#include <algorithm>

#include <QPainter>
#include <QPicture>

#include "Norlo/GUI/Kit/Blur.h"
#include "Norlo/GUI/Kit/PaintCache.h"

namespace norlo {

namespace {

// A shape's drawing in white as commands (no pixels).
QByteArray recorded(const std::function<void(QPainter&, const QColor&)>& shape) {
    QPicture picture;
    QPainter record(&picture);
    shape(record, QColor(255, 255, 255));
    record.end();
    return {picture.data(), static_cast<qsizetype>(picture.size())};
}

// The shape drawn in white into the layer and blurred by the layer's blur, from the store or drawn into
// it, under the key of its drawing as commands (no pixels), the layer's transform, size and blur. The
// layer's painter is ended.
const QImage& stored(GlowLayer& layer, XrayGlowCache& cache,
                     const std::function<void(QPainter&, const QColor&)>& shape) {
    PaintKey key;
    key << recorded(shape) << layer.painter().transform() << layer.image().size() << layer.blurSigma();
    const QImage* kept = cache.find(key.bytes());
    if (kept == nullptr) {
        shape(layer.painter(), QColor(255, 255, 255));
    }
    layer.painter().end();
    if (kept == nullptr) {
        if (layer.blurSigma() > 0) {
            Blur::blur(layer.image(), layer.blurSigma());
        }
        cache.keep(key.bytes(), layer.image().copy());
        kept = cache.find(key.bytes());
    }
    return *kept;
}

} // namespace

const QImage* XrayGlowCache::find(const QByteArray& key) {
    const auto it =
        std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.key == key; });
    if (it == entries_.end()) {
        return nullptr;
    }
    if (std::next(it) != entries_.end()) {
        Entry e = std::move(*it);
        entries_.erase(it);
        entries_.push_back(std::move(e));
    }
    return &entries_.back().shape;
}

void XrayGlowCache::keep(QByteArray key, QImage shape) {
    ++blurs_;
    entries_.push_back({std::move(key), std::move(shape)});
    while (entries_.size() > capacity) {
        entries_.pop_front();
    }
}

void XrayGlow::tint(const QImage& white, QImage& out, const QColor& colour, bool withAlpha) {
    const QRgb c = colour.rgba();
    const unsigned r = qRed(c);
    const unsigned g = qGreen(c);
    const unsigned b = qBlue(c);
    const unsigned alpha = withAlpha ? qAlpha(c) : 255;
    // x·a/255 rounded to the nearest, as Qt's own premultiplication.
    auto times = [](unsigned x, unsigned a) {
        const unsigned t = (x * a) + 128;
        return (t + (t >> 8)) >> 8;
    };
    for (int y = 0; y < white.height(); ++y) {
        // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): QImage rows are QRgb
        const auto* from = reinterpret_cast<const QRgb*>(white.constScanLine(y));
        // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): as above
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < white.width(); ++x) {
            const unsigned a = qAlpha(from[x]);
            row[x] = a == 0 ? 0
                            : qRgba(static_cast<int>(times(r, a)), static_cast<int>(times(g, a)),
                                    static_cast<int>(times(b, a)), static_cast<int>(times(alpha, a)));
        }
    }
}

void XrayGlow::paint(QPainter& target, XrayGlowCache* cache, double blurRadius, double opacity,
                     const QRectF& bounds, const QColor& tint,
                     const std::function<void(QPainter&, const QColor&)>& shape) {
    const QPaintDevice* device = target.device();
    if (cache == nullptr || device == nullptr || device->devType() != QInternal::Image) {
        GlowLayer::paint(target, blurRadius, opacity, bounds, [&](QPainter& p) { shape(p, tint); });
        return;
    }
    GlowLayer layer(target, bounds, blurRadius);
    const QImage& kept = stored(layer, *cache, shape);
    // The layer's own image takes the tinted copy (of the same size: the key holds it).
    XrayGlow::tint(kept, layer.image(), tint);
    layer.composite(opacity);
}

void XrayGlow::tinted(QPainter& target, XrayGlowCache* cache, const QRectF& bounds, const QColor& colour,
                      const std::function<void(QPainter&, const QColor&)>& shape) {
    const QPaintDevice* device = target.device();
    if (cache == nullptr || device == nullptr || device->devType() != QInternal::Image) {
        shape(target, colour);
        return;
    }
    GlowLayer layer(target, bounds);
    const QImage& kept = stored(layer, *cache, shape);
    // Unblurred, the layer lies on the target's own pixel grid and keeps the coverage the shape has drawn
    // straight; each pixel then takes the premultiplied colour times its coverage, as Qt's own fill of one
    // colour blends it, and is composited as it is.
    const QColor premultiplied = QColor::fromRgba(qPremultiply(colour.rgba()));
    tint(kept, layer.image(), premultiplied, true);
    layer.composite(1);
}

} // namespace norlo
