#include "Norlo/GUI/Xray/LaptopAir.h"

#include <algorithm>
#include <mutex>

#include <QPainter>
#include <QThreadPool>

#include "Norlo/GUI/Xray/LaptopDrawing.h"
#include "Norlo/GUI/Xray/LaptopLanes.h"
#include "NorloCore/SaturatingInt.h"

namespace norlo {

namespace {
constexpr double canvasWidth = 1000;
} // namespace

bool LaptopAirInputs::sameCanvas(const LaptopAirInputs& other) const {
    return size == other.size && dpr == other.dpr && zoom == other.zoom && anchor == other.anchor &&
           fanCount == other.fanCount && lanes == other.lanes && blades == other.blades &&
           light == other.light;
}

void LaptopAir::paint(QPainter& p, const LaptopAirInputs& in) {
    if (!in.lanes && !in.blades) {
        return;
    }
    const double w = in.size.width();
    const double h = in.size.height();
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setClipRect(QRectF(0, 0, w, h));
    const double z = in.zoom;
    p.translate((1 - z) * in.anchor.x() * w, (1 - z) * in.anchor.y() * h);
    p.scale(w / canvasWidth * z, w / canvasWidth * z);
    const XrayInk& ink = XrayInk::of(in.light);
    if (in.lanes) {
        LaptopLanes::draw(p, in.fanCount, in.motion, ink);
    }
    if (in.blades) {
        LaptopScene scene;
        scene.fanCount = in.fanCount;
        scene.ink = &ink;
        LaptopDrawing::drawFanBlades(p, scene, in.motion);
    }
    p.restore();
}

QImage LaptopAir::render(const LaptopAirInputs& in) {
    const QSize pixels(std::max(1, saturatingInt(in.size.width() * in.dpr, Rounding::up, 1)),
                       std::max(1, saturatingInt(in.size.height() * in.dpr, Rounding::up, 1)));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(in.dpr);
    image.fill(Qt::transparent);
    QPainter p(&image);
    paint(p, in);
    return image;
}

// Shared by the worker and its jobs: a job posts its frame only while the worker is alive, and the
// worker's end waits for no job, only for a post that is under way.
struct LaptopAirWorker::Mailbox {
    std::mutex mutex;
    LaptopAirWorker* receiver = nullptr;
};

LaptopAirWorker::LaptopAirWorker(QObject* parent) : QObject(parent), mailbox_(std::make_shared<Mailbox>()) {
    mailbox_->receiver = this;
}

LaptopAirWorker::~LaptopAirWorker() {
    const std::lock_guard lock(mailbox_->mutex);
    mailbox_->receiver = nullptr;
}

bool LaptopAirWorker::request(const LaptopAirInputs& in) {
    if (busy_) {
        return false;
    }
    busy_ = true;
    QThreadPool::globalInstance()->start([box = mailbox_, in] {
        QImage image = LaptopAir::render(in);
        const std::lock_guard lock(box->mutex);
        if (LaptopAirWorker* worker = box->receiver) {
            // Queued onto the worker's thread; dropped by Qt if the worker goes first.
            QMetaObject::invokeMethod(
                worker,
                [worker, image = std::move(image), in]() mutable { worker->deliver(std::move(image), in); },
                Qt::QueuedConnection);
        }
    });
    return true;
}

void LaptopAirWorker::deliver(QImage image, const LaptopAirInputs& in) {
    busy_ = false;
    image_ = std::move(image);
    inputs_ = in;
    emit frameReady();
}

} // namespace norlo
