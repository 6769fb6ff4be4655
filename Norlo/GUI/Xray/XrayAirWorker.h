#pragma once
// Draws the X-ray views' moving air one frame at a time, on the shared thread pool or, once a frame only
// blends pictures drawn before, on the thread that asks for it (see XrayFramePlacing), and delivers the
// frames on the main thread. Frames that stroke with Qt's painter stay on the pool: Qt's raster engine
// does not split a pool thread's strokes over further threads, which under load cost more in waking and
// waiting than the strokes themselves. While frames keep coming one pool thread draws them all, woken
// once a frame; a frame drawn where it is asked for costs no wake-up at all.

#include <array>
#include <functional>
#include <memory>
#include <utility>

#include <QImage>
#include <QObject>
#include <QSize>

class QPainter;

namespace norlo {

struct StalePixels;
class ThreadWake;

// Waits until every air frame started so far has been drawn (for tests and benchmarks that need the
// drawing over; a view never waits).
void waitForAirFrames();

// A transparent image covering a view of `size` points at `dpr` device pixels a point (at least 1 × 1),
// for one air frame.
QImage xrayAirCanvas(QSize size, double dpr);

// The images of a view's air frames, used again once nothing else holds them: a frame drawn 20 times a
// second would otherwise allocate and fault in a whole view's pixels each time. One frame at a time takes
// from it (the frames are drawn one at a time); the view holds the frame it shows meanwhile.
class XrayCanvasPool {
public:
    // A clear canvas as xrayAirCanvas makes it, to paint in and hand on as a copy. `paints`, when given, is
    // where (in view points) the frame may paint: an image used again clears only where its last frame
    // could paint, not all of its pixels. `stale`, when given, is set to those pixels instead of clearing
    // them: the caller clears them as it draws (see StalePixels).
    QImage& take(QSize size, double dpr, QRect paints = {}, QRect* stale = nullptr);

private:
    std::array<QImage, 3> images_;
    std::array<QRect, 3> painted_; // by image: its pixels that may not be clear
};

// One air frame drawn by `paint(painter, ontoClear, stale)` onto a clear canvas: an image of `canvases` that
// may paint only within `extent` (view points), whose pixels left from its last frame the drawing clears as
// it goes (see StalePixels); without `canvases` a new image, `stale` then null.
QImage drawAirFrame(XrayCanvasPool* canvases, QSize size, double dpr, QRect extent,
                    const std::function<void(QPainter&, bool, StalePixels*)>& paint);

// Where a frame is drawn. `pool`: on a pool thread. `here`: on the calling thread, before start()
// returns, for a frame that only blends pictures drawn before (the calling thread is the main thread,
// where Qt's raster engine would split a large stroke or fill over its own pool and wait for it). Either
// way the frame is handed over as a pooled one is: collected, or delivered at the event loop's next pass.
enum class FramePlace { pool, here };

// Where a view's next air frame is drawn, from how the frames before it went. A frame on the pool costs the
// pool's thread a wake-up; drawn on the main thread, in the tick that thread is awake for anyway, it costs
// none. But Qt's raster engine splits a large stroke or fill drawn from the main thread over its own pool
// and waits for it, which costs more. So a frame is drawn here only once the pictures it blends have
// settled (the frames before it on the same canvas made none: making one strokes), and a canvas where a
// frame drawn here waited all the same (something else it draws each frame was split) is tried again
// only after twice as many settled frames as before.
class XrayFramePlacing {
public:
    // Settled frames in a row on one canvas before one is drawn here.
    static constexpr int settledFrames = 20;
    // The most settled frames asked for after frames drawn here waited (about a minute of frames).
    static constexpr int mostSettledFrames = 1280;

    // For each frame, before it is drawn: `sameCanvas`, whether it is drawn on the canvas the frame
    // before it was (the same size, zoom, scheme, lanes and stored pictures); `picturesMade`, how many
    // pictures the store has made, ever; `waitsHere`, the worker's count of frames drawn here that waited.
    FramePlace next(bool sameCanvas, int picturesMade, int waitsHere);

private:
    int picturesMade_ = 0;
    int waitsHere_ = 0;
    int settled_ = 0;
    int needed_ = settledFrames;
};

// Runs one drawing job at a time and keeps the last finished frame.
class XrayFrameWorker : public QObject {
    Q_OBJECT
public:
    explicit XrayFrameWorker(QObject* parent = nullptr);
    ~XrayFrameWorker() override;

    // Starts `draw` unless a frame is being drawn (then false: the caller's frame is dropped). `draw` runs
    // on a pool thread unless `where` is `here`: it must read only what it was given.
    bool start(std::function<QImage()> draw, FramePlace where = FramePlace::pool);
    bool isBusy() const { return busy_; }
    // How many frames drawn here waited for another thread meanwhile (Qt's raster engine splitting a large
    // stroke or fill over its pool, say), ever.
    int waitsHere() const { return waitsHere_; }
    bool hasFrame() const { return !image_.isNull(); }
    const QImage& frame() const { return image_; }
    // Forgets the last frame (its view changed in a way the next frame will show), and a frame still being
    // drawn or waiting to be collected.
    void clear();

    // Collected frames wait until the owner takes them with collect() instead of waking its thread as each
    // one is done: a view that ticks on a timer takes the last frame at its next tick, without a wake-up
    // of its own and without meeting the drawing thread on the hand-over's lock.
    void setCollected(bool collected);
    // Takes a finished frame if one waits (frameReady is emitted before it returns); false if none does.
    bool collect();

signals:
    void frameReady();

protected:
    // Called on the main thread as a frame arrives, before frameReady.
    virtual void arrived() {}

private:
    struct Mailbox;
    // Leaves a finished frame in the mailbox for the worker, as a drawing started at `generation`.
    static void leave(Mailbox& box, QImage image, unsigned generation);
    bool takeFrame();
    void deliver(QImage image);

    std::shared_ptr<Mailbox> mailbox_;
    std::unique_ptr<ThreadWake> wake_;
    bool busy_ = false;
    int waitsHere_ = 0;
    // Counts clear(): a frame started before the last clear() is let go unseen.
    unsigned generation_ = 0;
    QImage image_;
};

// A frame worker that remembers what each frame was drawn from, so a view can tell whether the last
// frame still fits it (same size, zoom, scheme …).
template <class Inputs> class XrayAirWorker : public XrayFrameWorker {
public:
    using Render = QImage (*)(const Inputs&);

    explicit XrayAirWorker(Render render, QObject* parent = nullptr)
        : XrayFrameWorker(parent), render_(render) {}

    // Starts a frame unless one is being drawn (then false: the caller's frame is dropped). The drawing
    // and the view share one copy of the inputs.
    bool request(Inputs in, FramePlace where = FramePlace::pool) {
        if (isBusy()) {
            return false;
        }
        auto shared = std::make_shared<const Inputs>(std::move(in));
        if (!start([render = render_, shared] { return render(*shared); }, where)) {
            return false;
        }
        pending_ = std::move(shared);
        return true;
    }
    const Inputs& frameInputs() const { return inputs_ != nullptr ? *inputs_ : none_; }
    // Forgets the last frame and what it was drawn from, and what a frame under way is drawn from (the
    // inputs may hold memory the view lets go; the drawing keeps its own share until it ends).
    void forget() {
        clear();
        inputs_.reset();
        pending_.reset();
    }

protected:
    void arrived() override { inputs_ = std::move(pending_); }

private:
    Render render_;
    std::shared_ptr<const Inputs> pending_;
    std::shared_ptr<const Inputs> inputs_;
    Inputs none_{};
};

} // namespace norlo
