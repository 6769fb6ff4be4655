#pragma once
// The moving air of the laptop X-ray (lanes and turning blades) drawn into an image of the view's size.
// While the air runs, frames are drawn on the shared thread pool (XrayAirWorker), so the main thread
// only composes finished frames; their lanes come from stored pictures of their dashes and their images
// are used again, as the other chassis' air frames are drawn.

#include <memory>
#include <vector>

#include <QImage>
#include <QPointF>
#include <QRect>
#include <QSize>

#include "Norlo/AppCore/Model/AirflowClock.h"
#include "Norlo/GUI/Xray/XrayAirWorker.h"
#include "Norlo/GUI/Xray/XrayLanes.h"

class QPainter;

namespace norlo {

struct StalePixels;
class XrayLaneSprites;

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
    // The seats' lanes at this frame's motion, and the key naming their paths and shadings (see
    // XrayLaneSprites::draw); none: made from the fans and the motion at each frame.
    std::vector<XrayLaneGroup> groups;
    quint64 lanesKey = 0;
    // The stored pictures of the lanes' dashes, drawn from and added to by one frame at a time; none: the
    // lanes are drawn straight.
    std::shared_ptr<XrayLaneSprites> sprites;
    // The frames' images, used again once the view has let go of them; none: a new image each frame.
    std::shared_ptr<XrayCanvasPool> canvases;

    // Whether a frame drawn for `other` lies right on a view that wants these inputs (all but the motion).
    bool sameCanvas(const LaptopAirInputs& other) const;
};

struct LaptopAir {
    // The widest glow spreads three of its blur radii past the lanes (canvas units).
    static constexpr double airSpread = 30;

    // Lanes and blades through the view's zoom transform, onto a painter in view points. `ontoClear`: the
    // painter's device is an image with nothing painted on it yet but for `stale`'s pixels, which are
    // cleared before anything is drawn there.
    static void paint(QPainter& painter, const LaptopAirInputs& in, bool ontoClear = false,
                      StalePixels* stale = nullptr);
    // The same into a transparent image of the view's size in device pixels, then composed as `in` asks.
    static QImage render(const LaptopAirInputs& in);
    // Where a frame may paint, in view points (empty: nothing to draw).
    static QRect extent(const LaptopAirInputs& in);
    // The lanes a frame draws: the seats' groups at its motion.
    static std::vector<XrayLaneGroup> groups(const LaptopAirInputs& in);
};

// Draws air frames on the shared thread pool, one at a time; delivers them on the main thread.
class LaptopAirWorker : public XrayAirWorker<LaptopAirInputs> {
public:
    explicit LaptopAirWorker(QObject* parent = nullptr) : XrayAirWorker(&LaptopAir::render, parent) {}
};

} // namespace norlo
