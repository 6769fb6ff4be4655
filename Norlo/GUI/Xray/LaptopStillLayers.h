#pragma once
// The laptop drawing's still layers as one picture, brought up to date in parts so that a new temperature
// redraws only what shows it. The heat's colours and figures change several times a second while the case,
// the pipe and the blowers stay as they were; drawing all of it again each time was most of the view's cost
// at rest. What lies under the heat (the case and the pipe) is kept as a picture of its own. A new
// temperature copies it back over the heat's areas, draws the heatsinks and the board there again, and the
// housings, resting blades and hubs over them under a clip of those areas: the pixels are those of the
// whole drawing, since a clip on whole device pixels leaves the pixels inside it as they were drawn.

#include <array>
#include <optional>
#include <vector>

#include <QFont>
#include <QImage>
#include <QPointF>
#include <QRect>
#include <QRegion>
#include <QSize>

#include "Norlo/GUI/Xray/LaptopDrawing.h"
#include "NorloCore/NumberFormat.h"

namespace norlo {

class LaptopStillLayers {
public:
    // Where the drawing lies: the view's size in points and its pixel ratio; the canvas's top left in view
    // points and its scale (view points a canvas unit).
    struct Canvas {
        QSize size;
        double dpr = 1;
        QPointF shift;
        double scale = 1;
        bool operator==(const Canvas&) const = default;
        // The picture's size in device pixels.
        QSize pixels() const;
    };

    // Where the picture would change if it were brought up to date with `scene` (view points): all of it
    // when the case or the pipe would change, else the heat's areas (and the seats' when a housing's hover
    // or focus changed), nothing when nothing did.
    std::vector<QRect> changes(const Canvas& canvas, const LaptopScene& scene, bool restingBlades) const;
    // Whether the picture shows `scene` on `canvas`: its heat colours may lie a level or two from the
    // scene's (LaptopDrawing::looksAlike).
    bool upToDate(const Canvas& canvas, const LaptopScene& scene, bool restingBlades) const;
    // Brings the picture up to date (all of it drawn again when `all`); returns where it changed.
    std::vector<QRect> render(const Canvas& canvas, const LaptopScene& scene, bool restingBlades,
                              const QFont& font, bool all = false);
    // The still layers, composed (premultiplied ARGB at the canvas's pixel ratio); null before render.
    const QImage& image() const { return still_; }
    // Lets the parts go, the composed picture kept (the view is away); its next change draws all of it.
    void dropParts();

    // The heat's areas in the picture's device pixels, and the seats' area.
    static std::vector<QRect> heatPixels(const Canvas& canvas, int fanCount);
    static QRect seatsPixels(const Canvas& canvas, int fanCount);

private:
    struct UnderKey {
        int fanCount = 0;
        const XrayInk* ink = nullptr;
        TemperatureUnit unit = TemperatureUnit::celsius;
        bool operator==(const UnderKey&) const = default;
    };
    struct SeatsKey {
        int fanCount = 0;
        const XrayInk* ink = nullptr;
        std::array<double, 2> hover{};
        std::optional<int> focused;
        bool restingBlades = false;
        bool operator==(const SeatsKey&) const = default;
    };
    static UnderKey underKey(const LaptopScene& scene);
    static SeatsKey seatsKey(const LaptopScene& scene, bool restingBlades);
    // `pixels` in view points, within the view.
    static std::vector<QRect> inPoints(const QRegion& pixels, const Canvas& canvas);
    // Where the parts would be drawn again, in device pixels: all of the picture, or the heat's areas and
    // the seats' area.
    QRegion changedPixels(const Canvas& canvas, const LaptopScene& scene, bool restingBlades, bool all) const;
    // The scene's look, kept for the scene (and the numbers' locale) last asked about: the view asks
    // several times a frame, and the scene changes at most with the model's display steps and a hover's.
    const LaptopDrawing::Look& lookOf(const LaptopScene& scene) const;

    QImage under_; // the case and the pipe
    QImage still_;
    std::optional<Canvas> canvas_;
    UnderKey underKey_;
    SeatsKey seatsKey_;
    std::optional<LaptopDrawing::Look> look_;
    struct Asked {
        LaptopScene scene;
        NumberLocale numbers;
        LaptopDrawing::Look look;
    };
    mutable std::optional<Asked> asked_;
};

} // namespace norlo
