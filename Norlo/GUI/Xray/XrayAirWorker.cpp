#include "Norlo/GUI/Xray/XrayAirWorker.h"

#include <algorithm>
#include <mutex>

#include <QThreadPool>

#include "NorloCore/SaturatingInt.h"

namespace norlo {

QImage xrayAirCanvas(QSize size, double dpr) {
    const QSize pixels(std::max(1, saturatingInt(size.width() * dpr, Rounding::up, 1)),
                       std::max(1, saturatingInt(size.height() * dpr, Rounding::up, 1)));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    return image;
}

// Shared by the worker and its jobs: a job posts its frame only while the worker is alive, and the
// worker's end waits for no job, only for a post that is under way.
struct XrayFrameWorker::Mailbox {
    std::mutex mutex;
    XrayFrameWorker* receiver = nullptr;
};

XrayFrameWorker::XrayFrameWorker(QObject* parent) : QObject(parent), mailbox_(std::make_shared<Mailbox>()) {
    mailbox_->receiver = this;
}

XrayFrameWorker::~XrayFrameWorker() {
    const std::lock_guard lock(mailbox_->mutex);
    mailbox_->receiver = nullptr;
}

bool XrayFrameWorker::start(std::function<QImage()> draw) {
    if (busy_) {
        return false;
    }
    busy_ = true;
    QThreadPool::globalInstance()->start([box = mailbox_, draw = std::move(draw)] {
        QImage image = draw();
        const std::lock_guard lock(box->mutex);
        if (XrayFrameWorker* worker = box->receiver) {
            // Queued onto the worker's thread; dropped by Qt if the worker goes first.
            QMetaObject::invokeMethod(
                worker, [worker, image = std::move(image)]() mutable { worker->deliver(std::move(image)); },
                Qt::QueuedConnection);
        }
    });
    return true;
}

void XrayFrameWorker::deliver(QImage image) {
    busy_ = false;
    image_ = std::move(image);
    arrived();
    emit frameReady();
}

} // namespace norlo
