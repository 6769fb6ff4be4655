#include "Norlo/GUI/Xray/LaptopStillLayers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <QPainter>

#include "Norlo/GUI/Kit/PaintCache.h"
#include "NorloCore/SaturatingInt.h"

namespace norlo {

namespace {

// The canvas's transform and the view's clip on a painter over the view's picture.
void place(QPainter& p, const LaptopStillLayers::Canvas& c) {
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setClipRect(QRectF(QPointF(0, 0), QSizeF(c.size)), Qt::IntersectClip);
    p.translate(c.shift);
    p.scale(c.scale, c.scale);
}

// Where a canvas rectangle lies in the picture's device pixels, with room for the pixels' rounding and a
// glow layer's margin of two points past its blur.
QRect toPixels(const LaptopStillLayers::Canvas& c, const QRectF& area) {
    const int pad = saturatingInt(2 * c.dpr, Rounding::up) + 2;
    const QRectF points(c.shift + area.topLeft() * c.scale, c.shift + area.bottomRight() * c.scale);
    const QRectF pixels(points.topLeft() * c.dpr, points.bottomRight() * c.dpr);
    QRect r = pixels.toAlignedRect().adjusted(-pad, -pad, pad, pad);
    // On whole points where a point is whole pixels: the seats' parts are clipped to it in points.
    if (const int d = saturatingInt(c.dpr); d > 1 && d == c.dpr) {
        auto down = [d](int v) { return v >= 0 ? v / d * d : -((-v + d - 1) / d * d); };
        r = QRect(QPoint(down(r.left()), down(r.top())),
                  QPoint(down(r.right() + d) - 1, down(r.bottom() + d) - 1));
    }
    return r & QRect(QPoint(0, 0), c.pixels());
}

} // namespace

QSize LaptopStillLayers::Canvas::pixels() const {
    return {std::max(1, saturatingInt(size.width() * dpr, Rounding::up)),
            std::max(1, saturatingInt(size.height() * dpr, Rounding::up))};
}

LaptopStillLayers::UnderKey LaptopStillLayers::underKey(const LaptopScene& scene) {
    return {scene.fanCount, &scene.palette(), scene.unit};
}

LaptopStillLayers::SeatsKey LaptopStillLayers::seatsKey(const LaptopScene& scene, bool restingBlades) {
    return {scene.seats(), &scene.palette(), scene.hover, scene.focused, restingBlades && scene.seats() > 0};
}

std::vector<QRect> LaptopStillLayers::heatPixels(const Canvas& canvas, int fanCount) {
    std::vector<QRect> pixels;
    for (const QRectF& area : LaptopDrawing::heatAreas(fanCount)) {
        pixels.push_back(toPixels(canvas, area));
    }
    return pixels;
}

QRect LaptopStillLayers::seatsPixels(const Canvas& canvas, int fanCount) {
    const QRectF area = LaptopDrawing::seatsArea(fanCount);
    return area.isEmpty() ? QRect() : toPixels(canvas, area);
}

std::vector<QRect> LaptopStillLayers::inPoints(const QRegion& pixels, const Canvas& canvas) {
    const QRect view(QPoint(0, 0), canvas.size);
    std::vector<QRect> points;
    for (const QRect& r : pixels) {
        points.push_back(
            QRectF(QPointF(r.topLeft()) / canvas.dpr, QSizeF(r.size()) / canvas.dpr).toAlignedRect() & view);
    }
    return points;
}

QRegion LaptopStillLayers::changedPixels(const Canvas& canvas, const LaptopScene& scene, bool restingBlades,
                                         bool all) const {
    QRegion whole(QRect(QPoint(0, 0), canvas.pixels()));
    const bool seats = !(seatsKey(scene, restingBlades) == seatsKey_);
    if (!all && !seats && canvas_ && *canvas_ == canvas && look_ &&
        LaptopDrawing::looksAlike(*look_, lookOf(scene))) {
        return {};
    }
    // All of it for a new canvas, case or pipe, and between whole pixels a point, where a clip in points
    // would not fall on the pixels copied.
    if (all || !canvas_ || !(*canvas_ == canvas) || still_.isNull() || under_.isNull() ||
        !(underKey(scene) == underKey_) || canvas.dpr != std::round(canvas.dpr)) {
        return whole;
    }
    // The heat's parts are drawn again whole whenever the picture changes: they go over what lay under them
    // in each of their areas.
    QRegion changed;
    for (const QRect& r : heatPixels(canvas, scene.fanCount)) {
        changed |= r;
    }
    if (seats) {
        changed |= seatsPixels(canvas, scene.fanCount);
    }
    return changed & whole;
}

std::vector<QRect> LaptopStillLayers::changes(const Canvas& canvas, const LaptopScene& scene,
                                              bool restingBlades) const {
    return inPoints(changedPixels(canvas, scene, restingBlades, false), canvas);
}

const LaptopDrawing::Look& LaptopStillLayers::lookOf(const LaptopScene& scene) const {
    NumberLocale numbers = NumberLocale::current();
    if (!asked_ || !(asked_->scene == scene) || !(asked_->numbers == numbers)) {
        asked_ = Asked{scene, std::move(numbers), LaptopDrawing::look(scene)};
    }
    return asked_->look;
}

bool LaptopStillLayers::upToDate(const Canvas& canvas, const LaptopScene& scene, bool restingBlades) const {
    return !still_.isNull() && changedPixels(canvas, scene, restingBlades, false).isEmpty();
}

std::vector<QRect> LaptopStillLayers::render(const Canvas& canvas, const LaptopScene& scene,
                                             bool restingBlades, const QFont& font, bool all) {
    const QRegion changed = changedPixels(canvas, scene, restingBlades, all);
    if (changed.isEmpty()) {
        return {};
    }
    const QSize pixels = canvas.pixels();
    const bool whole = changed == QRegion(QRect(QPoint(0, 0), pixels));
    if (whole) {
        if (under_.size() != pixels) {
            under_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        }
        under_.setDevicePixelRatio(canvas.dpr);
        under_.fill(Qt::transparent);
        drawOnPooledThread(under_, font, [&](QPainter& p) {
            place(p, canvas);
            LaptopDrawing::drawChassis(p, scene);
            LaptopDrawing::drawHeatPipe(p, scene);
        });
    }
    if (still_.size() != pixels) {
        still_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    }
    still_.setDevicePixelRatio(canvas.dpr);
    // What lies under the heat, back where the picture changes.
    const auto bytesPerPixel = static_cast<std::size_t>(still_.depth() / 8);
    for (const QRect& r : changed) {
        for (int y = r.top(); y <= r.bottom(); ++y) {
            std::memcpy(still_.scanLine(y) + static_cast<std::size_t>(r.left()) * bytesPerPixel,
                        under_.constScanLine(y) + static_cast<std::size_t>(r.left()) * bytesPerPixel,
                        static_cast<std::size_t>(r.width()) * bytesPerPixel);
        }
    }
    const SeatsKey seats = seatsKey(scene, restingBlades);
    drawOnPooledThread(still_, font, [&](QPainter& p) {
        // The heat's parts paint within their areas alone, all of which are among those copied.
        place(p, canvas);
        LaptopDrawing::drawHeatsinks(p, scene);
        LaptopDrawing::drawBoard(p, scene);
        // The seats' parts over them, where the picture changes: elsewhere they are there already. The
        // clip lies on whole pixels; the parts' own pixels are as if drawn over the whole picture.
        p.resetTransform();
        if (!whole) {
            QRegion points;
            for (const QRect& r : changed) {
                const int d = saturatingInt(canvas.dpr);
                points |= QRect(r.left() / d, r.top() / d, r.width() / d, r.height() / d);
            }
            p.setClipRegion(points, Qt::IntersectClip);
        }
        p.translate(canvas.shift);
        p.scale(canvas.scale, canvas.scale);
        LaptopDrawing::drawFanHousings(p, scene);
        if (seats.restingBlades) {
            LaptopDrawing::drawFanBlades(p, scene, AirflowFrame{});
        }
        LaptopDrawing::drawFanForeground(p, scene);
    });
    canvas_ = canvas;
    underKey_ = underKey(scene);
    seatsKey_ = seats;
    look_ = lookOf(scene);
    return inPoints(changed, canvas);
}

void LaptopStillLayers::dropParts() {
    under_ = QImage(); // the picture stays up to date; its next change draws all of it
}

} // namespace norlo
