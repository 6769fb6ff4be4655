#pragma once
// The chassis host's still layers (the case, the parts that follow the heat and the housings beneath the
// air; the labels and hub caps over it) and their drawing: only the layer whose look changed is drawn again,
// and within it only the heated parts or the rows of new figures where that is all that changed. The
// drawing reads nothing but its arguments, so it runs on a pooled thread.

#include <memory>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QImage>
#include <QPointF>
#include <QRect>
#include <QSize>

#include "Norlo/GUI/Xray/ChassisXrayViewRules.h"
#include "Norlo/GUI/Xray/XrayGlow.h"
#include "Norlo/GUI/Xray/XrayPieces.h"
#include "Norlo/GUI/Xray/XrayRecording.h"

namespace norlo {

class ChassisRenderer;

// How many times each still layer was drawn: a new reading redraws only the layer whose look it changes.
struct ChassisStillRedraws {
    int back = 0;        // case, parts and housings
    int front = 0;       // labels and hub caps
    int chassis = 0;     // the case alone (beneath the back layer's parts)
    int caseChecks = 0;  // the case's drawing recorded to see whether it changed
    int heatedOnly = 0;  // back layers drawn again within the heated parts' area alone
    int figuresOnly = 0; // label layers drawn again within the rows of new figures alone
};

// Everything a drawing of the still layers reads, taken on the main thread.
struct ChassisStillInputs {
    QSize size; // the view, points
    double dpr = 1;
    double zoom = 1;
    QPointF anchor{0.5, 0.5};
    ChassisLayout layout;
    XrayTelemetry telemetry;
    std::optional<int> focused;
    std::optional<int> hovered;
    const ChassisRenderer* renderer = nullptr;
};
// A part of a still layer that holds anything, in device pixels.
using ChassisStillPiece = XrayPiece;
struct ChassisHeatedAreaKey {
    QSize pixels;
    double dpr = 0;
    double zoom = 0;
    QPointF anchor;
    std::size_t seats = 0;
    const XrayInk* ink = nullptr;
    std::vector<double> highlights; // the housings' glows, seat by seat
    bool operator==(const ChassisHeatedAreaKey&) const = default;
};
// The still layers and what they were drawn from. A drawing off the main thread works on a copy (the
// images share their pixels until one is drawn on) that is then swapped in whole.
struct ChassisStillLayers {
    // The readings at which the heated parts are drawn to find where they paint, and the pixels around
    // that which are drawn again with them (antialiasing's reach).
    static constexpr double heatedAreaCool = 20;
    static constexpr double heatedAreaWarm = 65;
    static constexpr double heatedAreaHot = 110;
    static constexpr int heatedAreaMargin = 3;

    QImage back;                          // chassis, furniture and housings at the drawing zoom
    std::vector<ChassisStillPiece> front; // labels and hub caps: the parts that hold anything
    QSize frontSize;                      // the view's device pixels the labels were drawn for
    double frontScale = 1;
    QImage chassis;       // the case alone, beneath the rest of the back layer
    QByteArray casePlan;  // the case's recorded drawing, as `chassis` shows it
    QByteArray frontPlan; // the labels' recorded drawing, as `front` shows it
    XrayRecording frontRecording;
    // The heated parts' glows, blurred once and tinted for each temperature: used by one drawing at a
    // time (a drawing in place waits for the one under way).
    std::shared_ptr<XrayGlowCache> glows = std::make_shared<XrayGlowCache>();
    ChassisHeatedAreaKey heatedFor;
    QRect heated;
    // Where the housings paint within the heated area, row by row, apart from the heated parts: the back
    // layer keeps those pixels at any heat. The housings are drawn again only within `housingClip`,
    // the box where they come near the parts (empty: nowhere).
    std::vector<QRect> housingRows;
    QRect housingClip;
    bool backDirty = true;
    bool backWhole = true; // something beside the reading changed the back layer: drawn as a whole
    bool frontDirty = true;
    bool frontWhole = true;              // something beside the figures changed the labels: drawn as a whole
    bool caseDirty = true;               // something beside the reading may have changed the case
    ChassisXrayRules::StillKey caseKey;  // what the case was drawn from (the reading's step if it shows)
    ChassisXrayRules::StillKey backKey;  // what the back layer was drawn from
    ChassisXrayRules::StillKey frontKey; // what the labels were drawn from
    ChassisStillRedraws redraws;
    // Where the heated parts drawn again changed pixels, device pixels: they lie in `scratch` there, not
    // yet copied into `back` (empty: nothing to copy). No drawing touches `scratch` before they are
    // taken or the drawing is dropped, so a patch of a few hundred kilobytes is copied once, not twice.
    QRect backPatch;
    // Where the heated parts are drawn again, of the layer's size: used by one drawing at a time, as
    // the glows.
    std::shared_ptr<QImage> scratch = std::make_shared<QImage>();

    // Copies the back layer's patch into it.
    static void takeBackPatch(ChassisStillLayers& s);
    // Draws the still layers whose look changed; returns where their pixels changed, in view points, and
    // adds where the back layer's did to `backMoved`. Reads nothing but its arguments: runs on any thread.
    static QRect draw(ChassisStillLayers& s, const ChassisStillInputs& in, QRect& backMoved);
    // Where the parts that follow the heat can paint at any reading, in device pixels of a back layer of
    // `pixels` (kept for the size, zoom, seats, scheme and the housings' glows); finds `housingRows` too.
    static QRect heatedArea(ChassisStillLayers& s, const ChassisStillInputs& in, QSize pixels);
    // The rows of the labels' bands, and the columns within them, where the texts that differ between the
    // labels as drawn and `next` print; empty when anything but texts differs.
    static QRect changedTextRows(const ChassisStillLayers& s, const XrayRecording& next, QSize pixels,
                                 double dpr);
};

} // namespace norlo
