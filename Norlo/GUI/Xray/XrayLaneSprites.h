#pragma once
// The moving lanes put together from stored pictures. Every dash of a lane is drawn once, as a coverage
// mask at its place along the lane (places one device pixel apart), and a frame only blends the masks of
// the dashes at its phase, in the colours the lanes take, with the same arithmetic as Qt's raster engine:
// at a phase on a step, the frame is the lanes drawn straight. Drawing them anew 20 times a second cost
// some 40 dashed strokes a frame. The glow's dashes are stored as coverage too: a frame adds up each seat's
// coverage, blurs that one channel and tints it with the seat's shading, where blurring the tinted layer
// took four channels (the shading changes little across the blur's width). A lane with curves is flattened
// once to the polyline Qt's dasher strokes it along at the layer's scale. The fans' blades over the lanes
// keep their pictures here too, for as long as the lanes' are kept.

#include <array>
#include <cstddef>
#include <memory>
#include <vector>

#include <QImage>
#include <QPainterPath>
#include <QPoint>
#include <QSize>
#include <QTransform>

#include "Norlo/GUI/Kit/Blur.h"
#include "Norlo/GUI/Xray/XrayBladeSprites.h"
#include "Norlo/GUI/Xray/XrayCoverage.h"
#include "Norlo/GUI/Xray/XrayFade.h"
#include "Norlo/GUI/Xray/XrayLanes.h"
#include "Norlo/GUI/Xray/XrayShadeStrip.h"

class QPainter;

namespace norlo {

class XrayLaneSprites {
public:
    // Places of a dash along its lane per device pixel of the lane's length.
    static constexpr double stepsPerPixel = 1;
    // A lane's shading is kept where its main stroke, this many device pixels wider each side, covers a
    // pixel, and `stripMargin` pixels beyond along the rows: room for the dashes' antialiased edges.
    static constexpr double stripPad = 1;
    static constexpr int stripMargin = 1;
    // The glow's tint reads each seat's shading along the rows of its blurred stretch, a layer's row apart:
    // a row's pixels are asked for this many rows before they are tinted, the first ones before the blur.
    static constexpr int glowShadeRowsAhead = 6;
    // The pictures kept at most; a view so large or zoomed that they would need more draws straight.
    static constexpr std::size_t byteLimit = std::size_t{40} << 20;

    // Paints as XrayLanes::draw does, with the group phases rounded to the pictures' steps. Returns false,
    // painting nothing, when the painter rotates or shears, a lane is not one open path, or the pictures
    // would pass the limit: the caller then draws the lanes straight.
    // `ontoClear`: the painter's device is an image with nothing painted yet where the lanes go, so they can
    // be drawn in its pixels instead of a layer of their own.
    // `stale`, with `ontoClear`: pixels of the painter's image still to be cleared (see StalePixels); they
    // are cleared before anything is drawn there, but for the glow's, which it writes whole. Left to the
    // caller when nothing was drawn.
    // `lanesKey`, when not 0, names the groups' lanes and shadings (the same key always comes with the same
    // ones): lanes under the key the pictures were built for are not compared again.
    bool draw(QPainter& painter, const std::vector<XrayLaneGroup>& groups, const std::vector<XrayFade>& fades,
              const XrayInk& ink, bool ontoClear = false, StalePixels* stale = nullptr, quint64 lanesKey = 0);
    // A key for lanes made anew (never 0), unique in the process.
    static quint64 newLanesKey();
    // Lets the pictures go (the air stopped).
    void clear();
    // The pictures' bytes, the stored fades' and the blades' among them (the fades are a strip along the
    // layer's edges at most, and do not count towards the limit; the blades keep a limit of their own).
    std::size_t bytes() const { return bytes_ + fadeBytes_ + blades_.bytes(); }
    // The blades' pictures.
    XrayBladeSprites& blades() { return blades_; }
    // How many dash pictures were drawn since the pictures were last let go (tests check that a frame at
    // a phase already shown draws none).
    int masksDrawn() const { return masksDrawn_; }
    // How many pictures were drawn (dashes, ghosts, shadings, fades, the blades') and how often they were
    // started again, ever (clear() leaves it): a frame that leaves it as it was drew none.
    int picturesMade() const { return picturesMade_ + blades_.picturesMade(); }
    // Whether the last frame's glow was blurred from its coverage alone (else as tinted colours).
    bool glowFromCoverage() const { return glowFromCoverage_; }
    // How many shaded dash pictures reach past their lane's strip of the shading, and so are blended from
    // the shading over the whole layer (made for them), since the pictures were last let go.
    int masksOffStrip() const { return masksOffStrip_; }

    // The dash phase as the pictures round it: a whole number of steps of a period cut into `steps`.
    static double roundedPhase(double phase, double period, int steps);

    // A fade as stored: what share of each pixel it keeps (Alpha8, 255 kept whole), as Qt's raster engine
    // erases with the fade's fill under destination-out at `transform` in an image of `size`; null where
    // it keeps everything. Erasing the same pixels with it is pixel for pixel that fill.
    struct StoredFade {
        QImage keep;
        QPoint at; // top left in the image's pixels
    };
    static StoredFade storeFade(const XrayFade& fade, const QTransform& transform, QSize size);
    // Erases an image's pixels as the fade's fill under destination-out would (the image as the fade was
    // stored for: premultiplied ARGB of the same size).
    static void erase(QImage& image, const StoredFade& fade);

private:
    enum Stroke : std::size_t { glow, main, core, fine, strokeCount };
    // How the glow came out of its coverage: drawn; past the pictures' limit; or not drawn, because two
    // seats' glows meet before the blur, where their colours mix in a way coverage alone cannot tell.
    enum class Glow { drawn, overLimit, mixed };

    // A dash's coverage, its bytes in the store.
    struct Mask {
        // Rows of `width` one after another, or packed (see `spans`); null when the dash lies outside.
        const uchar* bits = nullptr;
        int width = 0;
        int height = 0;
        // Two bytes a row (see XrayCoverage::View): where each row's coverage lies, found once here rather
        // than at each frame, the rows then packed without their clear ends.
        const uchar* spans = nullptr;
        // The same in 16 bits for a mask wider than a byte can tell (a ghost's whole lane).
        std::vector<quint16> wideSpans;
        std::size_t stored = 0; // bytes in the store
        QPoint at;              // top left in the layer's pixels
        bool made = false;
        bool inStrip = false; // a shaded dash's pixels all lie in its lane's strip of the shading
        bool isNull() const { return bits == nullptr; }
        QSize size() const { return {width, height}; }
        XrayCoverage::View view() const {
            return {bits, width, height, width, spans, wideSpans.empty() ? nullptr : wideSpans.data()};
        }
    };
    // The pictures' bytes, in blocks: as a QImage of its own, each of the some 30,000 small pictures at
    // the overview's size took some 190 bytes more.
    class Store {
    public:
        // Room for `count` bytes, kept until clear().
        uchar* add(std::size_t count);
        void clear();

    private:
        static constexpr std::size_t blockBytes = std::size_t{1} << 20;
        std::vector<std::unique_ptr<uchar[]>> blocks_; // NOLINT(cppcoreguidelines-avoid-c-arrays)
        std::vector<std::unique_ptr<uchar[]>> large_;  // NOLINT(cppcoreguidelines-avoid-c-arrays)
        std::size_t used_ = blockBytes;                // in the last block
    };
    struct Dashes {
        int steps = 0;           // places per period
        std::vector<Mask> masks; // by place: index = place + steps
    };
    struct Lane {
        QPainterPath path;     // as the pictures stroke it: the lane's polyline
        QPainterPath original; // as the lane is drawn straight (its curves as curves)
        std::vector<QPointF> points;
        std::vector<double> arc; // length along the lane at each point
        std::array<Dashes, strokeCount> dashes;
        Mask ghost;
        XrayShadeStrip shade; // the group's shading along the lane's main stroke
    };
    struct Group {
        std::vector<Lane> lanes;
        QImage shade;     // the lanes' shading over the whole layer: made only for a dash off its strip
        QImage glowShade; // the same over the glow's layer
    };
    // Where a stroke's dashes take their colours: the shading image `image`, else (`group` not -1) that
    // group's shading from each lane's strip, else `flat`.
    struct Colours {
        const QImage* image = nullptr;
        int group = -1;
        QRgb flat = 0;
    };
    struct Canvas {
        QTransform layer;
        QSize layerSize;
        QTransform glow;
        QSize glowSize;
        bool operator==(const Canvas&) const = default;
    };

    // Whether the groups' lanes and shadings are those the pictures were built for (their phases aside).
    bool sameLanes(const std::vector<XrayLaneGroup>& groups) const;
    // Whether the pictures fit the canvas and ink, for lanes that are the same (sameLanes).
    bool fits(const Canvas& canvas, const XrayInk& ink) const;
    void rebuild(const Canvas& canvas, const std::vector<XrayLaneGroup>& groups, const XrayInk& ink);
    // Blends the dashes of one stroke at a phase; false once the pictures would pass the limit. Into an
    // Alpha8 target it adds up coverage alone. `drawn`, when given, grows by the pixels it blended.
    bool blendDashes(QImage& target, Lane& lane, Stroke stroke, double width,
                     const std::array<double, 2>& dash, double phase, const QTransform& transform,
                     const Colours& colours, QRect* drawn = nullptr);
    // The group's shading over the whole layer, made the first time a dash needs it.
    const QImage& wholeShade(std::size_t group);
    // The group's shading kept along a lane's main stroke.
    static XrayShadeStrip stripOf(const Lane& lane, const QImage& shade, const QTransform& transform,
                                  double width);
    // The glow layer's pixels, blurred, from the glow dashes' coverage (the layer is clear before); `painted`
    // grows by the pixels it painted.
    Glow glowFromCoverage(QImage& out, const std::vector<XrayLaneGroup>& groups, const QTransform& transform,
                          bool light, double sigma, QRect& painted);
    static double glowWidth(std::size_t position, bool light);
    // Keeps the pixels of `drawn` (Alpha8, its top left at `at`) that are not clear in the store, as `m`
    // (none left: a null mask).
    void keep(Mask& m, const QImage& drawn, QPoint at);
    Mask mask(const Lane& lane, double width, const std::array<double, 2>& dash, double start,
              const QTransform& transform, QSize bounds);

    Canvas canvas_;
    const XrayInk* ink_ = nullptr;
    // The fades as stored for the lanes' layer, and what they were stored from.
    std::vector<XrayFade> fadesOf_;
    std::vector<StoredFade> fades_;
    std::size_t fadeBytes_ = 0;
    std::vector<std::vector<XrayPath>> lanes_;
    // XrayLanes::layerBounds of lanes_: the lanes stay while their phases move, and making their painter
    // paths for it at every frame cost more than comparing them.
    QRectF lanesBounds_;
    quint64 lanesKey_ = 0; // what names lanes_, or 0
    std::vector<XrayLaneShading> shadings_;
    std::vector<Group> groups_;
    QRgb ghostInk_ = 0; // the flat strokes' colours as painted
    QRgb coreInk_ = 0;
    QRgb fineInk_ = 0;
    // Kept between frames, so a frame neither allocates nor faults in its layers: the lanes' layer and the
    // glow's, each seat's glow coverage before the blur, and the coverage being blurred.
    QImage layerKeep_;
    QImage glowKeep_;
    std::vector<QImage> glowCover_;
    std::vector<QRect> glowCovered_;   // by seat: where its coverage may not be clear
    QRect glowPainted_;                // where the kept glow layer may not be clear
    std::vector<float> glowBlur_;      // the blur as floats, where its whole sums could pass 32 bits
    std::vector<uchar> glowBlurBytes_; // else as bytes
    // A stroke's dashes shown, those that cross, and the crossing ones' summed coverage (rows of the
    // crossed area's width), its rows' spans and its packed rows: scratch of blendDashes.
    std::vector<const Mask*> shownScratch_;
    std::vector<const Mask*> crossingScratch_;
    std::vector<uchar> crossSum_;
    std::vector<quint16> crossSpans_;
    std::vector<uchar> crossPacked_;
    Store store_;
    std::size_t bytes_ = 0;
    int masksDrawn_ = 0;
    int masksOffStrip_ = 0;
    int picturesMade_ = 0;
    bool overLimit_ = false;
    bool glowFromCoverage_ = false;
    XrayBladeSprites blades_;
};

} // namespace norlo
