#include "Norlo/GUI/Kit/PaintCache.h"

#include "Norlo/GUI/Kit/Sanitizers.h"

#include <cmath>

#include <QPainter>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

namespace norlo {

namespace {

// Within this of a whole device pixel a translation counts as whole.
constexpr double pixelTolerance = 1e-6;

bool whole(double v) {
    return std::abs(v - std::round(v)) < pixelTolerance;
}

// The thread checker cannot see the order Qt's pool keeps (Qt is not built with it) and would report every
// hand-over; under it the picture is drawn by the calling thread, with the same drawing code.
constexpr bool inPlace = NORLO_THREAD_SANITIZER != 0;

} // namespace

void drawOnPooledThread(QImage& image, const QFont& font, const std::function<void(QPainter&)>& draw) {
    auto paint = [&] {
        QPainter picture(&image);
        picture.setFont(font);
        draw(picture);
    };
    QThreadPool* pool = QThreadPool::globalInstance();
    if (inPlace || pool->contains(QThread::currentThread())) {
        paint();
        return;
    }
    QSemaphore done;
    pool->start([&] {
        paint();
        done.release();
    });
    done.acquire();
}

bool drawsInPlace() {
    return inPlace;
}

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
        if (drawn_ == Drawn::inPlace) {
            QPainter picture(&image_);
            picture.setFont(painter.font());
            draw(picture);
        } else {
            drawOnPooledThread(image_, painter.font(), draw);
        }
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
