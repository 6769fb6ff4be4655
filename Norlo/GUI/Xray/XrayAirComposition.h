#pragma once
// An air frame composed where it is shown: the picture below the air copied into the memory the frame goes
// out from and the frame blended over it on the frame's thread, so that the main thread only adds what lies
// over the air and puts it. With the one-pass blends of kept pieces (labels, the frame's corners) that the
// views use for the same.

#include <functional>
#include <optional>
#include <vector>

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QTransform>

#include "Norlo/GUI/Xray/XraySchematic.h"

class QPainter;

namespace norlo {
class X11FrameWindow;
}

namespace norlo {

// A part of a layer that holds anything, in device pixels.
struct XrayPiece {
    QRect rect;
    QImage image;
};

struct XrayAirComposition {
    QImage below;             // the opaque picture beneath the air, shared until composed, then let go
    QRect area;               // view points: the frame's extent, `target`'s place
    QImage target;            // its device pixels (RGB32): the air's window's memory, or an image of its own
    quint64 belowVersion = 0; // the view's count of changes to `below` when it was taken
    // The labels' parts as the view held them when it asked, blended over the frame as the view blends them
    // (at `target`'s pixel ratio); the view then adds only what changed since. Without them it adds all.
    std::vector<XrayPiece> labels;
    bool withLabels = false;
    // The frame's corners as they lay over the view when it asked (their widget at `overAt`, view points),
    // blended last, with the labels; a null picture: the view adds them.
    XrayStillPieces over;
    QPoint overAt;
    bool done = false; // composed (read once the frame is delivered)

    // Composes `frame` (the air alone, over a clear canvas) over `below` into `target`, and the labels over
    // it.
    void compose(const QImage& frame);
};

// Shows a view's part `air` (view points, at `dpr`) in the air's own window. `withFrame`: the frame as it
// came composed over the picture below, in memory the window lent, which `finish(image, true)` completes with
// what lies over the air; else the part is composed whole by `finish(image, false)`, into the window's own
// memory, or into `own` (RGB32, kept between frames) where it has none. False when the window declines it.
bool showAirFrame(X11FrameWindow& window, QRect air, double dpr, QImage withFrame, QImage& own,
                  const std::function<void(QImage&, bool)>& finish);

// Whether `target`'s format takes premultiplied pixels blended one on one.
bool takesOver(const QImage& target);
// The device transform of a painter on `image` (the device pixels of `area`, view points) moved to `area`.
QTransform areaDevice(const QImage& image, QRect area);
// Blends the parts of a layer kept as pieces (device pixels at `dpr`) over `area` (view points).
void drawPieces(QPainter& p, const std::vector<XrayPiece>& pieces, QRect area, double dpr);

} // namespace norlo
