#pragma once
// The laptop drawing's still layers as one picture, brought up to date in parts so that a new temperature
// redraws only what shows it. The heat's colours and figures change several times a second while the case,
// the pipe and the blowers stay as they were; drawing all of it again each time was most of the view's cost
// at rest. What lies under the heat (the case and the pipe) is kept as a picture of its own. A new
// temperature copies it back over the heat's areas, draws the heatsinks and the board there again, and the
// housings, resting blades and hubs over them under a clip of those areas: the pixels are those of the
// whole drawing, since a clip on whole device pixels leaves the pixels inside it as they were drawn.
//
// Most new temperatures change no colour by more than the picture lets pass (LaptopDrawing::coloursAlike),
// only the figures printed: the die's tenth moves a second or so apart, and the heatsinks' with it. The
// picture then keeps its colours and each changed figure is drawn again alone, in a box around it that was
// kept as the heat's parts left it beneath the figure.
//
// The seats' parts (the blowers' housings, resting blades and hubs) lie over the heat. Each of their shapes
// is kept as the coverage Qt's rasterizer gives it and blended again where the heat was drawn anew, with Qt's
// own arithmetic (XrayCoverage), rather than rasterized again at each new temperature.

#include <array>
#include <map>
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

class QPainter;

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
    // when the case or the pipe would change, the boxes of the figures that changed when nothing else did
    // and they can be drawn alone, else the heat's areas (and the seats' when a housing's hover or focus
    // changed), nothing when nothing did.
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
    // The scene the picture shows (none before render): its heat's colours are its temperature's and its
    // figures print its printed temperature.
    const std::optional<LaptopScene>& shown() const { return shown_; }

    // The heat's areas in the picture's device pixels, and each seat's.
    static std::vector<QRect> heatPixels(const Canvas& canvas, int fanCount);
    static std::vector<QRect> seatPixels(const Canvas& canvas, int fanCount);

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
    enum class Redraw { none, whole, heat, figures };
    struct Plan {
        Redraw redraw = Redraw::none;
        QRegion pixels; // where the picture changes, in device pixels
        // Redraw::figures, and with Redraw::heat the cool parts' figures: those drawn again alone.
        std::vector<std::size_t> figures;
        // Redraw::heat: where the heat's parts are drawn again over the case and the pipe, and whether the
        // cool parts keep the colours shown (their areas are then not among them).
        QRegion heat;
        bool coolKept = false;
    };
    // A figure's box in the picture's device pixels, and the picture there as the heat's parts left it
    // beneath the figure.
    struct Place {
        QRect pixels;
        QImage beneath;
    };
    // How much wider than its text a figure's box is kept, on either side, in its font's digits: a figure
    // a digit longer still fits.
    static constexpr double placeSlackDigits = 1;

    static UnderKey underKey(const LaptopScene& scene);
    static SeatsKey seatsKey(const LaptopScene& scene, bool restingBlades);
    // `pixels` in view points, within the view.
    static std::vector<QRect> inPoints(const QRegion& pixels, const Canvas& canvas);
    // What bringing the picture up to date would draw again.
    Plan plan(const Canvas& canvas, const LaptopScene& scene, bool restingBlades, bool all) const;
    // The changed figures, drawn alone: where nothing but their texts changed and each fits its box.
    std::optional<Plan> figuresAlone(const Canvas& canvas, const LaptopScene& scene) const;
    // The heat around the die drawn again, the cool parts keeping the colours shown (and their changed
    // figures drawn alone): where only the die's and the heatsinks' colours moved.
    std::optional<Plan> heatAroundDie(const Canvas& canvas, const LaptopScene& scene) const;
    // Whether every figure's place is kept, for the texts `now` prints.
    bool placesKept(const LaptopDrawing::Look& now) const;
    // Adds the figures of `drawn` whose texts differ from those the picture shows (`coolOnly`: the cool
    // parts' alone) to `plan`, with their kept places; false where one no longer fits its place.
    bool addChangedFigures(Plan& plan, const Canvas& canvas, const LaptopScene& drawn, bool coolOnly) const;
    // `scene`'s figures over the colours the picture shows.
    LaptopScene keepingColours(const LaptopScene& scene) const;
    // `scene` with the cool parts in the colours the picture shows.
    LaptopScene keepingCool(const LaptopScene& scene) const;
    // The boxes of figures `which` for `scene`; none where one would not lie wholly in `drawn` or two would
    // meet.
    std::vector<QRect> placesOf(const Canvas& canvas, const LaptopScene& scene, const QRegion& drawn,
                                const std::vector<std::size_t>& which) const;
    // Draws figures `which` of `scene` alone, each over what was kept beneath it in `places`.
    void drawAlone(const Canvas& canvas, const LaptopScene& scene, const std::vector<std::size_t>& which,
                   const QRegion& changed, const QFont& font, const std::vector<Place>& places);
    // Where a figure paints (LaptopDrawing::figureArea), and the width of a digit in its font.
    struct Measured {
        QRectF area;
        double digit = 0;
    };
    Measured measured(const LaptopDrawing::Figure& figure) const;
    // Figures measured, for each text and font: the same few readings recur.
    static constexpr std::size_t maxMeasured = 256;
    // The seats' parts over the heat, where the picture changed (`whole`: all of it).
    void drawSeats(const Canvas& canvas, const LaptopScene& scene, bool restingBlades, const QRegion& changed,
                   bool whole, const QFont& font);
    // The seats' shapes' coverage for the canvas and scene, made again when they changed.
    void coverSeats(const Canvas& canvas, const LaptopScene& scene, bool restingBlades);
    // The scene's look, kept for the scene (and the numbers' locale) last asked about: the view asks
    // several times a frame, and the scene changes at most with the model's display steps and a hover's.
    const LaptopDrawing::Look& lookOf(const LaptopScene& scene) const;

    QImage under_; // the case and the pipe
    QImage still_;
    std::optional<Canvas> canvas_;
    UnderKey underKey_;
    SeatsKey seatsKey_;
    std::optional<LaptopDrawing::Look> look_;
    std::optional<LaptopScene> shown_;
    std::vector<Place> places_; // one for each figure, or none
    // A seat's shape as Qt's rasterizer covers the picture's pixels (Alpha8, its top left at `at`), and the
    // colour it is painted in. A line a device pixel wide or less is drawn by Qt's thin-line stroker, which
    // blends as it steps along the line rather than by coverage: such a shape is kept to be drawn again.
    struct SeatInk {
        QImage coverage;
        QPoint at;
        QRgb colour = 0;
        std::optional<LaptopDrawing::SeatShape> thin;
        QRect reach; // a thin line's, in the picture's pixels
    };
    struct SeatsCovered {
        Canvas canvas;
        int fanCount = 0;
        const XrayInk* ink = nullptr;
        bool blades = false;
        bool operator==(const SeatsCovered&) const = default;
    };
    static SeatsCovered seatsCoveredFor(const Canvas& canvas, const LaptopScene& scene, bool restingBlades);
    std::vector<SeatInk> seatInks_; // in the order they are drawn
    std::optional<SeatsCovered> seatsCovered_;
    struct Asked {
        LaptopScene scene;
        NumberLocale numbers;
        LaptopDrawing::Look look;
    };
    mutable std::optional<Asked> asked_;
    // What plan() last found the picture up to date with: asked again at every frame of the air, the same
    // until the picture or the scene changes.
    struct UpToDate {
        Canvas canvas;
        LaptopScene scene;
        bool restingBlades = false;
        NumberLocale numbers;
        bool operator==(const UpToDate&) const = default;
    };
    mutable std::optional<UpToDate> upToDate_;
    mutable std::map<std::pair<QString, QFont>, Measured> measured_;
};

} // namespace norlo
