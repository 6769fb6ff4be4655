#pragma once
// The moving air of the laptop X-ray (lanes and turning blades) drawn into an image of the view's size.
// While the air runs, frames are drawn on the shared thread pool (XrayAirWorker), so the main thread
// only composes finished frames.

#include <QImage>
#include <QPointF>
#include <QSize>

#include "Norlo/AppCore/Model/AirflowClock.h"
#include "Norlo/GUI/Xray/XrayAirWorker.h"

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
class LaptopAirWorker : public XrayAirWorker<LaptopAirInputs> {
public:
    explicit LaptopAirWorker(QObject* parent = nullptr) : XrayAirWorker(&LaptopAir::render, parent) {}
};

} // namespace norlo
