#pragma once
// One air frame of the chassis host: its lanes and turning blades, drawn from what the view read on the
// main thread, on any thread.

#include <memory>
#include <optional>
#include <vector>

#include <QImage>
#include <QPointF>
#include <QRect>
#include <QSize>

#include "Norlo/AppCore/Model/AirflowClock.h"
#include "Norlo/GUI/Xray/ChassisXrayViewRules.h"
#include "Norlo/GUI/Xray/XrayAirWorker.h"
#include "Norlo/GUI/Xray/XrayLaneSprites.h"
#include "Norlo/GUI/Xray/XrayLanes.h"

class QPainter;

namespace norlo {

// What one of the host's air frames reads, taken on the main thread: a frame can be drawn from it on
// any thread.
struct ChassisAirInputs {
    QSize size; // the view, points
    double dpr = 1;
    double zoom = 1;
    QPointF anchor{0.5, 0.5};
    ChassisLayout layout;
    AirflowFrame motion;
    bool lanes = false;
    bool blades = false;
    const XrayInk* ink = nullptr;
    std::vector<XrayLaneGroup> groups; // the lanes at this frame's motion
    // The lanes' bounds in layout units (ChassisAir::laneArea of `groups`), when the maker of the inputs
    // keeps them with its lanes; none: worked out from the lanes' points when asked for.
    std::optional<QRectF> laneArea;
    // Names `groups`' lanes for the sprites (XrayLaneSprites::draw), when their maker keeps them; 0: none.
    quint64 lanesKey = 0;
    std::vector<XrayFade> fades;
    // The stored pictures of the moving lanes' dashes, drawn from and added to by one frame at a time;
    // none: the lanes are drawn straight.
    std::shared_ptr<XrayLaneSprites> sprites;
    // The frames' images, used again once the view has let go of them; none: a new image each frame.
    std::shared_ptr<XrayCanvasPool> canvases;

    // Whether a frame drawn for `other` lies right on a view that wants these inputs (all but the motion).
    bool sameCanvas(const ChassisAirInputs& other) const;
};

struct ChassisAir {
    // Lanes and blades through the view's zoom, onto a painter in view points. `ontoClear`: the painter's
    // device is an image with nothing painted on it yet but for `stale`'s pixels, which are cleared before
    // anything is drawn there (the glow's place is written whole instead).
    static void paint(QPainter& painter, const ChassisAirInputs& in, bool ontoClear = false,
                      StalePixels* stale = nullptr);
    // The same into a transparent image of the view's size in device pixels.
    static QImage render(const ChassisAirInputs& in);
    // Where a frame can paint, in view points (the glow's spread included), within the view.
    static QRect extent(const ChassisAirInputs& in);
    // Where the lanes can paint, in layout units, before the glow's spread: their points and a margin for
    // their strokes and curves. The phases do not move it.
    static QRectF laneArea(const std::vector<XrayLaneGroup>& groups);
};

// Maps layout units onto a painter at a zoom about an anchor, as every layer of the host draws.
void applyChassisZoom(QPainter& p, QSizeF view, double layoutWidth, double zoom, QPointF anchor);

} // namespace norlo
