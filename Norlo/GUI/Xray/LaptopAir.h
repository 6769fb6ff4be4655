#pragma once
// The moving air of the laptop X-ray (lanes and turning blades) drawn into an image of the view's size.
// While the air runs, frames are drawn on the shared thread pool, so the main thread only composes
// finished frames: Qt's raster engine does not split a pool thread's strokes over further threads,
// which under load cost more in waking and waiting than the strokes themselves.

#include <memory>

#include <QImage>
#include <QObject>
#include <QPointF>
#include <QSize>

#include "Norlo/AppCore/Model/AirflowClock.h"

class QPainter;

namespace norlo {

// What one air frame reads, taken on the main thread.
struct LaptopAirInputs {
    QSize size; // the view, points
    double dpr = 1;
    double zoom = 1;
    QPointF anchor{0.5, 0.5};
    int fanCount = 0;
    AirflowFrame motion;
    bool lanes = true;
    bool blades = false;
    bool light = false;

    // Whether a frame drawn for `other` lies right on a view that wants these inputs (all but the motion).
    bool sameCanvas(const LaptopAirInputs& other) const;
};

struct LaptopAir {
    // Lanes and blades through the view's zoom transform, onto a painter in view points.
    static void paint(QPainter& painter, const LaptopAirInputs& in);
    // The same into a transparent image of the view's size in device pixels.
    static QImage render(const LaptopAirInputs& in);
};

// Draws air frames on the shared thread pool, one at a time; delivers them on the main thread.
class LaptopAirWorker : public QObject {
    Q_OBJECT
public:
    explicit LaptopAirWorker(QObject* parent = nullptr);
    ~LaptopAirWorker() override;

    // Starts a frame unless one is being drawn (then false: the caller's frame is dropped).
    bool request(const LaptopAirInputs& in);
    bool isBusy() const { return busy_; }
    bool hasFrame() const { return !image_.isNull(); }
    const QImage& frame() const { return image_; }
    const LaptopAirInputs& frameInputs() const { return inputs_; }
    // Forgets the last frame (its view changed in a way the next frame will show).
    void clear() { image_ = QImage(); }

signals:
    void frameReady();

private:
    struct Mailbox;
    void deliver(QImage image, const LaptopAirInputs& in);

    std::shared_ptr<Mailbox> mailbox_;
    bool busy_ = false;
    QImage image_;
    LaptopAirInputs inputs_;
};

} // namespace norlo
