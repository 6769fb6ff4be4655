#pragma once
// A Gaussian-like blur for the drawing's glow and shadow layers (QPainter has none of its own), and the
// offscreen layer that the X-ray paints such glows into before compositing them.

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include <QImage>
#include <QPainter>
#include <QRect>
#include <QRectF>
#include <QtGlobal>

namespace norlo {

struct Blur {
    // What a blur leaves with its thread's scratch buffers. A picture blurred once (a still layer, a
    // shadow) lets go of them when they have grown past `keptScratchBytes`, or a thread that once blurred
    // a large still would hold megabytes for its life; a layer blurred many times a second keeps them.
    enum class Scratch { letGo, keep };
    static constexpr std::size_t keptScratchBytes = 256 * 1024;

    // Blurs interleaved channels (`channels` floats per pixel, row after row) in place with three box
    // passes per axis, close to a Gaussian of standard deviation `sigma` pixels. Outside the buffer
    // counts as zero, so the sum is kept while the spread stays inside it; the result is symmetric.
    // Its scratch is kept (the caller keeps the pixels between blurs too).
    static void blur(std::vector<float>& pixels, int width, int height, int channels, double sigma);
    // Blurs coverage bytes (`height` rows of `width`, `stride` apart) with the same three box passes per
    // axis, into `out` (width × height floats, row after row). The sums are whole numbers, worked exactly,
    // and scaled once: the float blur's value to within its own rounding (a value rounded to a byte may
    // differ by one where the float blur lands next to a half), in a fraction of its work. False, leaving
    // `out` alone, where the sums could pass 32 bits (a blur wider than the glows take): the caller then
    // blurs the floats.
    static bool blurCoverage(const uchar* bits, qsizetype stride, int width, int height, double sigma,
                             std::vector<float>& out);
    // The same, each value rounded to a byte as the float would round (half up, held within 0–255): for a
    // caller that takes bytes, without a pass of floats between.
    static bool blurCoverage(const uchar* bits, qsizetype stride, int width, int height, double sigma,
                             std::vector<uchar>& out);
    // The same on a premultiplied ARGB image.
    static void blur(QImage& image, double sigma, Scratch scratch = Scratch::letGo);
    // The bytes of scratch the calling thread holds between blurs.
    static std::size_t scratchBytesOfThisThread();
    // Lets go of the calling thread's scratch, kept by blurs many times a second that have stopped (a
    // pool thread's goes with the thread; the main thread lives as long as the application).
    static void releaseScratchOfThisThread();
    // The three box widths (odd) whose passes approximate the Gaussian.
    static std::vector<int> boxWidths(double sigma);

private:
    // blurCoverage into floats or bytes (one of them given).
    static bool blurWhole(const uchar* bits, qsizetype stride, int width, int height, double sigma,
                          std::vector<float>* floats, std::vector<uchar>* bytes);
};

// Pixels of an image left from an earlier drawing, not yet cleared: whoever draws there first clears them,
// and pixels it writes whole anyway (zeros too) need no clear before.
struct StalePixels {
    QImage* image = nullptr;
    QRect rect; // in the image's pixels

    bool pending() const { return image != nullptr && !rect.isEmpty(); }
    // Clears them but for `keep`, which the caller writes whole; none are stale after.
    void clearBut(QRect keep = {});
};

// Paints into an offscreen copy of the target's device with the target's transform, then composites
// the result, blurred and at an opacity, onto the target. `bounds` (in the target's current
// coordinates) limits the layer to where something is drawn.
class GlowLayer {
public:
    // A blurred layer is painted at a lower resolution: one sample for every `blurPerSample` device
    // pixels of blur radius (at most six pixels to a sample). A wide blur hides the coarser grid; a layer
    // redrawn many times a second takes a smaller figure than a still one.
    static constexpr double stillBlurPerSample = 3;

    // `keep`, when given, is a buffer the caller keeps between layers (one drawn 20 times a second): the
    // layer draws in it when it has the layer's size, and hands it back when it ends. `keptPainted`, when
    // given, is where that buffer may not be clear (the caller knows what it painted): only that is
    // cleared.
    // `ontoClear` says that the target is an image with nothing painted yet where the layer lies: a layer
    // that is not blurred then draws straight into the target's pixels (composed at full opacity, it would
    // be copied there), when the target's pixel ratio is 1; a blurred one is written over them, scaled,
    // rather than blended (see scaleOntoClear).
    explicit GlowLayer(QPainter& target, std::optional<QRectF> bounds = std::nullopt, double blurRadius = 0,
                       double blurPerSample = stillBlurPerSample, QImage* keep = nullptr,
                       bool ontoClear = false, const QRect* keptPainted = nullptr);
    GlowLayer(const GlowLayer&) = delete;
    GlowLayer& operator=(const GlowLayer&) = delete;
    ~GlowLayer();

    QPainter& painter() { return painter_; }
    // The layer's pixels, for a caller that blends into them itself (the painter's transform maps onto
    // them).
    QImage& image() { return image_; }
    // Blurs (radius in the target's current units), composites at the opacity and ends the layer. A layer
    // drawn in the target's pixels is there already, at full opacity.
    void finish(double opacity = 1);
    // Composites the layer as it stands, at the opacity, and ends it: for a caller that blurred the image
    // itself. `painted`, when given, is where the layer's image may not be clear. `whole`: the target is
    // not clear in writtenOntoClear(), and every pixel there is written (see scaleOntoClear).
    void composite(double opacity, std::optional<QRect> painted = std::nullopt, bool whole = false);
    // The blur's standard deviation in the layer's own pixels (0: none).
    double blurSigma() const { return blurPixels_ / downscale_; }
    // Whether the layer draws straight into the target's pixels.
    bool inTarget() const { return inTarget_; }
    // The layer's top left in the target's device pixels.
    QPoint pixelOrigin() const { return pixelOrigin_.value_or(origin_.toPoint()); }
    // Where composite() writes the layer itself (scaleOntoClear) rather than through the painter, in the
    // target image's pixels; empty when it goes through the painter.
    QRect writtenOntoClear() const;

    // Writes `layer` scaled up `scale` (1–6) times, its top left at `at` (in `target`'s pixels), smoothed
    // and at `opacity`, into `target`'s pixels, which are clear where it lands: what drawImage with smooth
    // scaling at that opacity paints there, within one level per channel. Only the output pixels that
    // sample `painted` (where the layer may not be clear) are written. Both premultiplied ARGB.
    // `whole`: the target need not be clear there; every pixel the scaled layer covers in it is written,
    // zeros where nothing painted is sampled, so the target needs no clear of its own there.
    static void scaleOntoClear(const QImage& layer, QImage& target, QPoint at, int scale, double opacity,
                               QRect painted, bool whole = false);

    // Paints one blurred layer in one call.
    static void paint(QPainter& target, double blurRadius, double opacity,
                      const std::optional<QRectF>& bounds, const std::function<void(QPainter&)>& draw,
                      double blurPerSample = stillBlurPerSample);

private:
    // The target image that composite() writes the layer into itself, or null.
    QImage* writtenTarget() const;

    QPainter& target_;
    QImage image_;
    QPainter painter_;
    QPointF origin_; // device-independent top left of the layer in the target's device
    // The same in device pixels, where the target's pixel ratio is whole (the layer's top left then lies on
    // a whole pixel): only then is the layer drawn or written in the target's own pixels.
    std::optional<QPoint> pixelOrigin_;
    double downscale_ = 1;
    double blurPixels_ = 0;
    bool finished_ = false;
    QImage* keep_ = nullptr;
    bool inTarget_ = false;
    bool ontoClear_ = false;
};

} // namespace norlo
