#include "Norlo/GUI/Kit/PaintCache.h"

#include <cmath>

#include <QPainter>

namespace norlo {

namespace {

// Within this of a whole device pixel a translation counts as whole.
constexpr double pixelTolerance = 1e-6;

bool whole(double v) {
    return std::abs(v - std::round(v)) < pixelTolerance;
}

} // namespace

void PaintCache::paint(QPainter& painter, QPointF topLeft, QSize size, const QByteArray& key,
                       const std::function<void(QPainter&)>& draw) {
    if (size.isEmpty()) {
        return;
    }
    const QTransform device = painter.deviceTransform();
    const double scale = device.m11();
    const QPointF origin = device.map(topLeft);
    const bool copyable = device.type() <= QTransform::TxScale && scale > 0 && device.m22() == scale &&
                          whole(origin.x()) && whole(origin.y()) && whole(size.width() * scale) &&
                          whole(size.height() * scale);
    if (!copyable) {
        painter.save();
        painter.translate(topLeft);
        draw(painter);
        painter.restore();
        clear();
        return;
    }
    if (image_.isNull() || key_ != key || size_ != size || image_.devicePixelRatio() != scale) {
        QSize pixels(int(std::lround(size.width() * scale)), int(std::lround(size.height() * scale)));
        if (image_.size() != pixels) {
            image_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        }
        image_.setDevicePixelRatio(scale);
        image_.fill(Qt::transparent);
        QPainter picture(&image_);
        picture.setFont(painter.font());
        draw(picture);
        picture.end();
        key_ = key;
        size_ = size;
        ++redraws_;
    }
    painter.drawImage(topLeft, image_);
}

void PaintCache::clear() {
    image_ = QImage();
    key_.clear();
    size_ = QSize();
}

} // namespace norlo
