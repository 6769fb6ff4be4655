#include "Norlo/GUI/Xray/XrayAirWorker.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>

#include "Norlo/AppCore/Platform/ThreadWake.h"
#include "Norlo/GUI/Kit/PooledJob.h"
#include "NorloCore/SaturatingInt.h"

namespace norlo {

namespace {

QSize canvasPixels(QSize size, double dpr) {
    return {std::max(1, saturatingInt(size.width() * dpr, Rounding::up, 1)),
            std::max(1, saturatingInt(size.height() * dpr, Rounding::up, 1))};
}

} // namespace

QImage xrayAirCanvas(QSize size, double dpr) {
    QImage image(canvasPixels(size, dpr), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    return image;
}

QImage& XrayCanvasPool::take(QSize size, double dpr, QRect paints) {
    const QSize pixels = canvasPixels(size, dpr);
    auto mayPaint = [&](const QImage& image) {
        if (paints.isNull()) {
            return image.rect();
        }
        // A pixel more on each side for the rounding of points to pixels.
        return QRectF(paints.x() * dpr, paints.y() * dpr, paints.width() * dpr, paints.height() * dpr)
                   .toAlignedRect()
                   .adjusted(-1, -1, 1, 1) &
               image.rect();
    };
    // An image only this pool holds (the view let go of it with the frame after) and of the right size.
    for (std::size_t i = 0; i < images_.size(); ++i) {
        QImage& image = images_[i];
        if (!image.isNull() && image.isDetached() && image.size() == pixels &&
            image.devicePixelRatio() == dpr) {
            if (painted_[i] == image.rect()) {
                image.fill(Qt::transparent);
            } else if (!painted_[i].isEmpty()) {
                const int width = painted_[i].width() * 4;
                for (int y = painted_[i].top(); y <= painted_[i].bottom(); ++y) {
                    std::memset(image.scanLine(y) + (painted_[i].left() * 4), 0,
                                static_cast<std::size_t>(width));
                }
            }
            painted_[i] = mayPaint(image);
            return image;
        }
    }
    // Else a new one in place of one that is free or the wrong size, or of the first (whoever holds that
    // keeps it).
    std::size_t slot = 0;
    for (std::size_t i = 0; i < images_.size(); ++i) {
        if (images_[i].isNull() || images_[i].isDetached()) {
            slot = i;
            break;
        }
    }
    images_[slot] = xrayAirCanvas(size, dpr);
    painted_[slot] = mayPaint(images_[slot]);
    return images_[slot];
}

// Shared by the worker and its jobs: a job leaves its frame here only while the worker is alive, and the
// worker's end waits for no job, only for a hand-over that is under way. The frame travels under the mutex
// and the wake only says "look now", so the thread sanitizer sees the whole hand-over.
struct XrayFrameWorker::Mailbox {
    std::mutex mutex;
    XrayFrameWorker* receiver = nullptr;
    ThreadWake* wake = nullptr;
    bool collected = false; // the owner collects the frame: no wake
    std::optional<QImage> ready;
    unsigned readyGeneration = 0;
    unsigned generation = 0; // the worker's, as clear() leaves it
};

XrayFrameWorker::XrayFrameWorker(QObject* parent)
    : QObject(parent), mailbox_(std::make_shared<Mailbox>()),
      wake_(std::make_unique<ThreadWake>([this] { takeFrame(); })) {
    mailbox_->receiver = this;
    mailbox_->wake = wake_.get();
}

XrayFrameWorker::~XrayFrameWorker() {
    const std::lock_guard lock(mailbox_->mutex);
    mailbox_->receiver = nullptr;
    mailbox_->wake = nullptr;
}

bool XrayFrameWorker::start(std::function<QImage()> draw) {
    if (busy_) {
        return false;
    }
    busy_ = true;
    startPooled([box = mailbox_, draw = std::move(draw), generation = generation_] {
        QImage image = draw();
        const std::lock_guard lock(box->mutex);
        if (box->receiver != nullptr) {
            // A frame drawn for what was cleared since is not kept: a view whose air stopped would hold
            // its pixels (and the canvas they share) until its air moved again. Its empty place still
            // tells the worker that the job is over.
            box->ready = generation == box->generation ? std::move(image) : QImage();
            box->readyGeneration = generation;
            if (!box->collected) {
                box->wake->notify();
            }
        }
    });
    return true;
}

void XrayFrameWorker::clear() {
    image_ = QImage();
    ++generation_;
    const std::lock_guard lock(mailbox_->mutex);
    mailbox_->generation = generation_;
    if (mailbox_->ready) {
        mailbox_->ready = QImage(); // a frame waiting to be collected goes, its hand-over stays
    }
}

void XrayFrameWorker::setCollected(bool collected) {
    const std::lock_guard lock(mailbox_->mutex);
    mailbox_->collected = collected;
}

bool XrayFrameWorker::collect() {
    return takeFrame();
}

bool XrayFrameWorker::takeFrame() {
    std::optional<QImage> image;
    unsigned generation = 0;
    {
        const std::lock_guard lock(mailbox_->mutex);
        image.swap(mailbox_->ready);
        generation = mailbox_->readyGeneration;
    }
    if (!image) {
        return false;
    }
    if (generation != generation_) {
        busy_ = false; // drawn for what was cleared since
        return false;
    }
    deliver(std::move(*image));
    return true;
}

void XrayFrameWorker::deliver(QImage image) {
    busy_ = false;
    image_ = std::move(image);
    arrived();
    emit frameReady();
}

} // namespace norlo
