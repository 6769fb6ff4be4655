#include "Norlo/GUI/Xray/XrayAirWorker.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>

#include <QPainter>
#include <QThreadPool>

#include "Norlo/AppCore/Platform/ThreadSleeps.h"
#include "Norlo/AppCore/Platform/ThreadWake.h"
#include "Norlo/GUI/Kit/Blur.h"
#include "Norlo/GUI/Kit/PooledJob.h"
#include "Norlo/GUI/Kit/SparseImage.h"
#include "NorloCore/SaturatingInt.h"

namespace norlo {

namespace {

QSize canvasPixels(QSize size, double dpr) {
    return {std::max(1, saturatingInt(size.width() * dpr, Rounding::up, 1)),
            std::max(1, saturatingInt(size.height() * dpr, Rounding::up, 1))};
}

// The frames' hand-over to the shared pool. Each frame started as a pool job of its own woke a pool thread
// twice: the pool signals its thread while it still holds its lock, so the thread woke, found the lock
// taken and slept until the main thread let go of it. Instead one job stays on a pool thread while frames
// keep coming and waits for them here, woken once the lock is let go: one wake-up a frame. It gives the
// thread back to the pool once no frame has come for a while (the air stopped). The frames stay on a pool
// thread, where Qt's raster engine draws their large fills and blends itself instead of splitting them
// over the pool.
class FrameLine {
public:
    void post(std::function<void()> job) {
        bool start = false;
        {
            const std::lock_guard lock(mutex_);
            jobs_.push_back(std::move(job));
            start = !running_;
            running_ = true;
        }
        if (start) {
            startPooled([this] { run(); });
        } else {
            ready_.notify_one();
        }
    }

    void waitUntilIdle() {
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [this] { return jobs_.empty() && !drawing_; });
    }

private:
    // Longer than the time between two of the air's frames (50 ms), so that a moving air keeps its thread.
    static constexpr std::chrono::milliseconds linger{150};

    void run() {
        // A pool of one thread would hold every other job back meanwhile: there the line ends as soon as
        // no frame waits.
        const std::chrono::milliseconds wait =
            QThreadPool::globalInstance()->maxThreadCount() > 1 ? linger : std::chrono::milliseconds(0);
        std::unique_lock lock(mutex_);
        for (;;) {
            if (!ready_.wait_for(lock, wait, [this] { return !jobs_.empty(); })) {
                running_ = false; // the next frame starts a job again
                return;
            }
            std::function<void()> job = std::move(jobs_.front());
            jobs_.pop_front();
            drawing_ = true;
            lock.unlock();
            job();
            job = nullptr; // its captures go before the line is idle again
            lock.lock();
            drawing_ = false;
            if (jobs_.empty()) {
                idle_.notify_all();
            }
        }
    }

    std::mutex mutex_;
    std::condition_variable ready_;
    std::condition_variable idle_;
    std::deque<std::function<void()>> jobs_;
    bool running_ = false; // a pool job runs run()
    bool drawing_ = false;
};

// The application's one line, never destroyed: its job may still wait on the pool as the application ends
// (Qt waits for the pool's jobs then).
FrameLine& frames() {
    static FrameLine* line = new FrameLine;
    return *line;
}

} // namespace

void waitForAirFrames() {
    frames().waitUntilIdle();
}

QImage xrayAirCanvas(QSize size, double dpr) {
    // Pages of its own: the air's canvases go back to the system as soon as the air stops, from whichever
    // thread drew them first.
    QImage image = clearPicture(canvasPixels(size, dpr), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    return image;
}

QImage drawAirFrame(XrayCanvasPool* canvases, QSize size, double dpr, QRect extent,
                    const std::function<void(QPainter&, bool, StalePixels*)>& paint) {
    if (canvases == nullptr) {
        QImage image = xrayAirCanvas(size, dpr);
        {
            QPainter p(&image);
            paint(p, true, nullptr);
        }
        return image;
    }
    StalePixels stale;
    QImage& image = canvases->take(size, dpr, extent, &stale.rect);
    stale.image = &image;
    {
        QPainter p(&image);
        paint(p, true, &stale);
    }
    return image; // a copy that shares the pixels: the pool takes the image again once the view lets go
}

QImage& XrayCanvasPool::take(QSize size, double dpr, QRect paints, QRect* stale) {
    if (stale != nullptr) {
        *stale = QRect();
    }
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
            if (stale != nullptr) {
                *stale = painted_[i];
            } else if (painted_[i] == image.rect()) {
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

FramePlace XrayFramePlacing::next(bool sameCanvas, int picturesMade, int waitsHere) {
    if (!sameCanvas) {
        settled_ = 0;
        needed_ = settledFrames;
    } else if (waitsHere != waitsHere_) {
        settled_ = 0;
        needed_ = std::min(needed_ * 2, mostSettledFrames);
    } else if (picturesMade != picturesMade_) {
        settled_ = 0;
    } else {
        ++settled_;
    }
    picturesMade_ = picturesMade;
    waitsHere_ = waitsHere;
    return settled_ >= needed_ ? FramePlace::here : FramePlace::pool;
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

bool XrayFrameWorker::start(std::function<QImage()> draw, FramePlace where) {
    if (busy_) {
        return false;
    }
    busy_ = true;
    if (where == FramePlace::here) {
        const long sleeps = threadSleeps();
        QImage image = draw();
        waitsHere_ += threadSleeps() != sleeps ? 1 : 0;
        leave(*mailbox_, std::move(image), generation_);
        return true;
    }
    frames().post([box = mailbox_, draw = std::move(draw), generation = generation_] {
        leave(*box, draw(), generation);
    });
    return true;
}

void XrayFrameWorker::leave(Mailbox& box, QImage image, unsigned generation) {
    const std::lock_guard lock(box.mutex);
    if (box.receiver != nullptr) {
        // A frame drawn for what was cleared since is not kept: a view whose air stopped would hold its
        // pixels (and the canvas they share) until its air moved again. Its empty place still tells the
        // worker that the job is over.
        box.ready = generation == box.generation ? std::move(image) : QImage();
        box.readyGeneration = generation;
        if (!box.collected) {
            box.wake->notify();
        }
    }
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
