#pragma once
// A blurred glow of one colour over a heated part. The heated parts follow the chip's temperature, and
// with it only the glow's colour and opacity change, not its shape: the blur is linear and the colour
// multiplies every premultiplied pixel alike, so a store keeps each glow's shape blurred once (drawn in
// white) and tints a copy of it for each new colour.

#include <deque>
#include <functional>

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QRectF>

class QPainter;

namespace norlo {

// The blurred shapes of a view's glows, in its device pixels, each under the key of how it was drawn
// (the shape's drawing, the painter's transform, the layer's size and blur). Used by one drawing at a time.
class XrayGlowCache {
public:
    // The shape blurred for `key`, or nullptr.
    const QImage* find(const QByteArray& key);
    void keep(QByteArray key, QImage shape);
    void clear() { entries_.clear(); }
    std::size_t size() const { return entries_.size(); }
    // How many shapes were drawn into the store (tests check that a new colour only tints).
    int blurs() const { return blurs_; }

    // More than a chassis draws in all its glows and tinted parts: an old size or scheme ages out.
    static constexpr std::size_t capacity = 16;

private:
    struct Entry {
        QByteArray key;
        QImage shape;
    };
    std::deque<Entry> entries_; // the most recently used last
    int blurs_ = 0;
};

struct XrayGlow {
    // Draws a glow layer as GlowLayer::paint does: `shape` draws the glow filled with the colour it is
    // given (the opacities within it its own), blurred by `blurRadius` and composited at `opacity`, with
    // `tint`'s colour (its opacity is not used). With a store and an image to draw on, the blurred shape is
    // taken from the store or drawn into it, then tinted; without, it is drawn straight, in the tint.
    static void paint(QPainter& target, XrayGlowCache* cache, double blurRadius, double opacity,
                      const QRectF& bounds, const QColor& tint,
                      const std::function<void(QPainter&, const QColor&)>& shape);
    // A part of one colour that follows the heat (fins, an outline): with a store and an image to draw on,
    // its coverage is drawn in white once and kept, and for each colour a copy is tinted with the colour
    // and composited, as the colour's own fill blends; without, `shape` draws straight in the colour.
    // `bounds` holds everything `shape` paints, in the painter's units.
    static void tinted(QPainter& target, XrayGlowCache* cache, const QRectF& bounds, const QColor& colour,
                       const std::function<void(QPainter&, const QColor&)>& shape);
    // A premultiplied white picture (every channel its coverage) in a colour, into `out` (of its size and
    // format; it may be the picture itself). `withAlpha`: the colour is premultiplied and its alpha scales
    // the coverage too; else the colour's opacity is not used.
    static void tint(const QImage& white, QImage& out, const QColor& colour, bool withAlpha = false);
};

} // namespace norlo
