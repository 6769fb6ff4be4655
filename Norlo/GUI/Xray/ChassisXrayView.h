#pragma once
// The live X-ray of a chassis family drawn by its renderer: case and parts, fan housings, airflow lanes
// and turning blades, part labels, a click target and a readout plate on every fan, and fan inspection:
// a click on a fan flies the view in to it and shows the inspection card, a click anywhere else flies
// back out.

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QByteArray>
#include <QElapsedTimer>
#include <QImage>
#include <QPointF>
#include <QRect>
#include <QSemaphore>
#include <QSize>
#include <QString>

#include "Norlo/AppCore/Model/AirflowClock.h"
#include "Norlo/AppCore/Model/SheetModel.h"
#include "Norlo/GUI/Xray/ChassisXrayViewRules.h"
#include "Norlo/GUI/Xray/LaptopInspection.h"
#include "Norlo/GUI/Xray/SeatReadoutPlate.h"
#include "Norlo/GUI/Xray/XrayAirComposition.h"
#include "Norlo/GUI/Xray/XrayAirWindowSlot.h"
#include "Norlo/GUI/Xray/XrayAirWorker.h"
#include "Norlo/GUI/Xray/XrayGlow.h"
#include "Norlo/GUI/Xray/XrayLaneSprites.h"
#include "Norlo/GUI/Xray/XrayLanes.h"
#include "Norlo/GUI/Xray/XrayRecording.h"
#include "Norlo/GUI/Xray/XraySchematic.h"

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
    // Where the frame is also composed over the picture below; none: the main thread composes it.
    std::shared_ptr<XrayAirComposition> composition;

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

class AnimatedAirflow;
class AppSettings;
class ChassisRenderer;
class FanInspectionCard;
class SpringAnimation;
class XrayAirTimer;
class XrayCardMorph;
class XrayFanTarget;
class XrayFlight;
class X11FrameWindow;

class ChassisXrayView : public XraySchematic {
    Q_OBJECT
public:
    static constexpr int airInterval = 50; // ms: the air layer redraws at most 20 times a second
    static constexpr double focusedSaturation = 0.72;
    static constexpr int cardInset = 18;
    // The readings at which the heated parts are drawn to find where they paint, and the pixels around
    // that which are drawn again with them (antialiasing's reach).
    static constexpr double heatedAreaCool = 20;
    static constexpr double heatedAreaWarm = 65;
    static constexpr double heatedAreaHot = 110;
    static constexpr int heatedAreaMargin = 3;

    ChassisXrayView(SheetModel& model, AppSettings& settings, const ChassisRenderer& renderer,
                    bool lightScheme, QWidget* parent = nullptr);
    ~ChassisXrayView() override;

    void setLightScheme(bool light) override;

    void inspect(int fan);
    void endInspection() override;

    ChassisLayout layout() const;
    XrayTelemetry telemetry() const;
    ChassisHostLayers layers() const;
    const ZoomFlight& flight() const;
    double inspectionZoom() const { return inspectionZoom_; }
    QPointF zoomAnchor() const { return anchor_; }
    std::optional<int> hoveredFan() const { return hovered_; }
    std::optional<int> focusedFan() const override { return focused_; }
    bool isAirRunning() const;
    bool isFlying() const;
    const AirflowFrame& motion() const { return motion_; }
    double saturation() const;
    // The target over a seat, or nullptr for an index without a seat.
    XrayFanTarget* target(int seat) const override;
    void setUnderlay(const Underlay& underlay) override;
    FanInspectionCard* card() const;
    // The card's way in and out of its plate, and the chrome's.
    XrayCardMorph& morph() const { return *morph_; }
    // A seat's readout plate as shown now (the flight's scale included).
    QRectF plateFrame(int seat) const;
    AnimatedAirflow* airflowLayer() const { return gpu_; }
    // Draws the moving air off the main thread while the air runs.
    const XrayAirWorker<ChassisAirInputs>& airWorker() const { return *airWorker_; }
    // Whether the moving air keeps stored pictures of its lanes (let go while the air stands still).
    bool keepsLanePictures() const { return sprites_ != nullptr; }
    SpringAnimation* flightSpring() const;
    SpringAnimation* saturationSpring() const { return saturation_; }
    // Layout units to view points at the current drawing zoom.
    XrayViewMap viewMap() const;
    // How many times each still layer was drawn: a new reading redraws only the layer whose look it
    // changes.
    struct StillRedraws {
        int back = 0;        // case, parts and housings
        int front = 0;       // labels and hub caps
        int chassis = 0;     // the case alone (beneath the back layer's parts)
        int caseChecks = 0;  // the case's drawing recorded to see whether it changed
        int heatedOnly = 0;  // back layers drawn again within the heated parts' area alone
        int figuresOnly = 0; // label layers drawn again within the rows of new figures alone
    };
    StillRedraws stillRedraws() const { return stills_.redraws; }
    // How the frames shown on the air's window were composed: all on the frame's thread, there but for a
    // part out of date composed again here, or all here.
    struct AirCompositions {
        int pooled = 0;
        int partlyRedone = 0;
        int here = 0;
        int withCorners = 0; // of the first two, those with the corners blended there too
    };
    AirCompositions airCompositions() const { return airCompositions_; }
    // Where the air's frames were drawn: here, on the main thread, or on the pool (see XrayFramePlacing).
    struct AirPlaces {
        int here = 0;
        int pool = 0;
    };
    AirPlaces airPlaces() const { return airPlaces_; }
    const XrayGlowCache& glowShapes() const { return *stills_.glows; }
    // Whether the view holds the picture the heated parts are drawn again on (about the size of the view).
    bool holdsHeatScratch() const { return !stills_.scratch->isNull(); }
    // Waits until the still layers asked for by the readings so far are drawn, and shows them (tests; the
    // view itself never waits for a reading's layers).
    void waitForStills();
    // What the view paints over `area` (view points), composed into an opaque image of its device pixels:
    // the frame the air's own window shows there.
    const QImage& composedAir(QRect area);
    // Whether the air's own window could show the frames now (the view's own state: nothing drawn over
    // the air but the plates and labels it composes itself, the last frame fitting the view).
    bool airWindowFits() const;
    // Puts the air's frames on `window` (owned by the view from here on) in place of the X11 window the
    // view makes (tests: a window that keeps its frames stands in where there is no X server).
    void setAirWindow(X11FrameWindow* window);
    // Where the air's window stands, view points; empty while it is away.
    QRect airWindowArea() const { return airWindow_.area(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    // Lets the moving lanes' pictures go (the air stopped or the view is away).
    void dropLanePictures();
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Everything the view paints over `area` (view points), onto a painter in view points.
    void paintArea(QPainter& p, QRect area);
    // What the view and its children paint over `area` into `image` (its device pixels, opaque).
    // `airDone`: the image holds the picture below and the air already (composed with the frame), and
    // only what lies over them is added; `labelsDone`, the labels too. `redo` (view points): where the
    // composition is out of date, composed again from the picture below.
    // `overDone`: the children's still pieces over the air too (but within `redo`).
    void composeAir(QImage& image, QRect area, bool airDone = false, bool labelsDone = false, QRect redo = {},
                    bool overDone = false);
    // A frame composed where it is shown, what it holds and where it is out of date.
    struct ComposedAir {
        QImage image; // null: none fits, the frame is composed here
        bool labels = false;
        QRect redo; // view points
        bool over = false;
    };
    // Calls `plate` with each seat whose plate the view paints over `area` (view points): its index, the
    // seat, the plate's centre and scale; stops at the first false, and returns it.
    bool eachPlate(const ChassisLayout& l, QRect area,
                   const std::function<bool(int, const ChassisLayout::Seat&, QPointF, double)>& plate) const;
    // Blends the plates over `area` into `image` (its device pixels, opaque) as paintStack paints them;
    // false, and nothing written, where their pictures cannot be blended so.
    bool blendPlates(QImage& image, QRect area) const;
    // Whether a child paints over a composed frame (the targets at rest and the card's overlay with no
    // card draw nothing).
    bool drawsOverAir(const QWidget* child) const;
    // The one child over `area` when it paints only still pieces that no plate reaches: they can then be
    // blended with the frame off the main thread. A null picture otherwise.
    XrayStillOver stillOver(QRect area) const;
    // The last frame's composition over `air` if it was composed with it and the picture below and labels
    // it was composed from differ from the view's by a part that can be composed again.
    ComposedAir takeComposedAir(QRect air);
    // Asks, with the next frame's inputs, for its composition where the frame will be shown.
    void composeWithFrame(ChassisAirInputs& in);
    // Repaints `area` but where the air's window stands: it shows what the widget would paint there, and
    // as it goes it repaints all it covered.
    void updateBeside(QRect area);
    // Shows the last frame, composed, on the air's own window over `air`; false where the widget paints it.
    bool showAirOnWindow(QRect air);
    // Takes the air's window away where it no longer fits (or always), the widget painting there again.
    void checkAirWindow(bool always = false);
    void modelChanged();
    void rebuildTargets(int seatCount);
    void tick();
    void travel(double target, std::optional<int> focus);
    void landed();
    void placeOverlays();
    // What placeOverlays() places the targets and the card by: a new reading alone changes none of it.
    struct OverlayPlaces {
        QSize size;
        double drawZoom = 0;
        double flightScale = 0;
        QPointF anchor;
        std::optional<int> focused;
        const QWidget* card = nullptr;
        QSize cardSize;
        std::vector<std::string> labels;
        bool operator==(const OverlayPlaces&) const = default;
    };
    OverlayPlaces overlayPlaces(const XrayTelemetry& telemetry) const;
    void refreshGpu();
    void updateGpuHoles();
    void markStillsDirty();
    // Everything a drawing of the still layers reads, taken on the main thread.
    struct StillInputs {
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
    StillInputs stillInputs() const;
    // A part of a still layer that holds anything, in device pixels.
    using StillPiece = XrayPiece;
    struct HeatedAreaKey {
        QSize pixels;
        double dpr = 0;
        double zoom = 0;
        QPointF anchor;
        std::size_t seats = 0;
        const XrayInk* ink = nullptr;
        std::vector<double> highlights; // the housings' glows, seat by seat
        bool operator==(const HeatedAreaKey&) const = default;
    };
    // The still layers and what they were drawn from. A drawing off the main thread works on a copy (the
    // images share their pixels until one is drawn on) that is then swapped in whole.
    struct StillLayers {
        QImage back;                   // chassis, furniture and housings at the drawing zoom
        std::vector<StillPiece> front; // labels and hub caps: the parts that hold anything
        QSize frontSize;               // the view's device pixels the labels were drawn for
        double frontScale = 1;
        QImage chassis;       // the case alone, beneath the rest of the back layer
        QByteArray casePlan;  // the case's recorded drawing, as `chassis` shows it
        QByteArray frontPlan; // the labels' recorded drawing, as `front` shows it
        XrayRecording frontRecording;
        // The heated parts' glows, blurred once and tinted for each temperature: used by one drawing at a
        // time (a drawing in place waits for the one under way).
        std::shared_ptr<XrayGlowCache> glows = std::make_shared<XrayGlowCache>();
        HeatedAreaKey heatedFor;
        QRect heated;
        // Where the housings paint within the heated area, row by row, apart from the heated parts: the back
        // layer keeps those pixels at any heat. The housings are drawn again only within `housingClip`,
        // the box where they come near the parts (empty: nowhere).
        std::vector<QRect> housingRows;
        QRect housingClip;
        bool backDirty = true;
        bool backWhole = true; // something beside the reading changed the back layer: drawn as a whole
        bool frontDirty = true;
        bool frontWhole = true; // something beside the figures changed the labels: drawn as a whole
        bool caseDirty = true;  // something beside the reading may have changed the case
        ChassisXrayRules::StillKey caseKey;  // what the case was drawn from (the reading's step if it shows)
        ChassisXrayRules::StillKey backKey;  // what the back layer was drawn from
        ChassisXrayRules::StillKey frontKey; // what the labels were drawn from
        StillRedraws redraws;
        // Where the heated parts drawn again changed pixels, device pixels: they lie in `scratch` there, not
        // yet copied into `back` (empty: nothing to copy). No drawing touches `scratch` before they are
        // taken or the drawing is dropped, so a patch of a few hundred kilobytes is copied once, not twice.
        QRect backPatch;
        // Where the heated parts are drawn again, of the layer's size: used by one drawing at a time, as
        // the glows.
        std::shared_ptr<QImage> scratch = std::make_shared<QImage>();
    };
    // Copies the back layer's patch into it.
    static void takeBackPatch(StillLayers& s);
    // Draws the still layers whose look changed; returns where their pixels changed, in view points, and
    // adds where the back layer's did to `backMoved`. Reads nothing but its arguments: runs on any thread.
    static QRect drawStills(StillLayers& s, const StillInputs& in, QRect& backMoved);
    // Where the parts that follow the heat can paint at any reading, in device pixels of a back layer of
    // `pixels` (kept for the size, zoom, seats, scheme and the housings' glows); finds `housingRows` too.
    static QRect heatedArea(StillLayers& s, const StillInputs& in, QSize pixels);
    // The rows of the labels' bands, and the columns within them, where the texts that differ between the
    // labels as drawn and `next` print; empty when anything but texts differs.
    static QRect changedTextRows(const StillLayers& s, const XrayRecording& next, QSize pixels, double dpr);
    // Draws the still layers here, now (a first paint, a new size, scheme, hover or zoom), after the
    // drawing under way, whose result is then dropped.
    void renderStills();
    // A drawing of the still layers on a pooled thread, delivered to the main thread when done.
    struct StillJob {
        StillLayers layers;
        StillInputs in;
        quint64 generation = 0;
        QRect changed;   // view points
        QRect backMoved; // view points
        QSemaphore done;
    };
    // Asks for the still layers at `in` off the main thread: drawn at once when nothing is under way, else
    // after the drawing under way, in place of any request still waiting.
    void requestStills(StillInputs in);
    void startStills(StillInputs in);
    void stillsDrawn(std::shared_ptr<StillJob> job); // by value: it lets the view's own go
    // Shows a finished drawing: its layers become the view's and what changed is repainted.
    void takeStills(std::shared_ptr<StillJob> job);
    // Waits for the drawing under way, if any (its result is delivered or dropped as it comes).
    void settleStills();
    // Drops the drawings asked for: what they would show is out of date.
    void dropStillRequests();
    void setHovered(std::optional<int> seat);
    // The layers, composed over `area` (view points; the frame's dirty part). `back`: the still layers
    // beneath the air too (else the caller copied them with the underlay).
    // `air`: the moving air too (else it was composed with what lies beneath it).
    // `labels`: the labels too (else they were composed with the air).
    void paintStack(QPainter& p, const ChassisLayout& layout, const XrayTelemetry& t, QRect area,
                    bool back = true, bool air = true, bool labels = true) const;
    // The underlay with the back layer over it, opaque, drawn again when either changed.
    const QImage& below();
    void paintPlate(QPainter& p, int seat, QPointF center, double scale) const;
    ChassisAirInputs airInputs(const ChassisHostLayers& layers, const ChassisLayout& layout,
                               const XrayInk& ink) const;
    // Where the next frame is drawn (see XrayFramePlacing).
    FramePlace airFramePlace(const ChassisAirInputs& in);
    // The lanes at the inputs' motion (made on the main thread: they ask the renderer).
    void addLanes(ChassisAirInputs& in, const ChassisLayout& layout, const XrayInk& ink) const;

    SheetModel& model_;
    AppSettings& settings_;
    const ChassisRenderer& renderer_;
    bool light_;
    bool snapshot_;
    AirflowClock clock_;
    AirflowFrame motion_;
    XrayFlight* flight_ = nullptr;
    double inspectionZoom_ = ChassisXrayRules::maxInspectionZoom;
    QPointF anchor_{0.5, 0.5};
    std::optional<int> hovered_;
    std::optional<int> focused_;
    SpringAnimation* saturation_ = nullptr;
    XrayAirTimer* air_ = nullptr;
    XrayAirWorker<ChassisAirInputs>* airWorker_ = nullptr;
    // The moving lanes' pictures, shared with the frame being drawn: let go by dropping this pointer, so a
    // frame under way keeps its own until it is done.
    std::shared_ptr<XrayLaneSprites> sprites_;
    std::shared_ptr<XrayCanvasPool> canvases_;
    AirPlaces airPlaces_;
    XrayFramePlacing airPlacing_;
    const XrayLaneSprites* placedWith_ = nullptr; // the pictures the last frame placed blended
    QRect shownAir_;                              // where the frame on screen painted
    QElapsedTimer time_;
    StillLayers stills_;
    QImage below_;             // the underlay's fills and the back layer, one opaque picture
    quint64 belowVersion_ = 0; // counts the changes to below_'s pixels
    // The last few changes to below_: its version after each and where it changed (view points), so that a
    // frame composed from an older picture is composed again only there.
    struct BelowChange {
        quint64 version = 0;
        QRect area;
    };
    std::array<BelowChange, 4> belowChanges_{};
    AirCompositions airCompositions_;
    qint64 belowBack_ = 0; // the back layer's key when below_ was drawn
    QRect belowStale_;     // where the back layer changed since below_ was drawn, in view points
    std::optional<Underlay> belowUnderlay_;
    std::shared_ptr<StillJob> stillJob_;      // the drawing under way
    bool stillsHeld_ = false;                 // the drawing is done and waits for the frame pulse's next pass
    std::optional<StillInputs> stillRequest_; // the latest reading waiting for it
    quint64 stillGeneration_ = 0;             // counts the drops: a drawing asked for before one is not shown
    // The air at rest as last drawn, and what it was drawn from (composed by the const paint).
    mutable QImage restingAir_;
    mutable ChassisAirInputs restingAirInputs_;
    std::optional<Underlay> underlay_; // painted here, the view then opaque
    ChassisHostLayers shownLayers_;
    std::vector<QString> shownReadings_; // the plates' speeds as last announced
    mutable std::vector<SeatPlatePicture> plates_;
    // The lanes of every seat as last made, and the layout and scheme they were made for.
    mutable std::vector<XrayLaneGroup> lanes_;
    mutable ChassisLayout lanesLayout_;
    mutable const XrayInk* lanesInk_ = nullptr;
    mutable QRectF lanesArea_;     // ChassisAir::laneArea(lanes_)
    mutable quint64 lanesKey_ = 0; // XrayLaneSprites::newLanesKey() for lanes_
    std::vector<XrayFanTarget*> targets_;
    OverlayPlaces placed_; // what the targets and the card were last placed by
    XrayCardMorph* morph_ = nullptr;
    AnimatedAirflow* gpu_ = nullptr;
    // On X11, a window of the air's own over its region while the air moves: each frame one image put
    // there, without Qt's repaint and the X server's round trip that the widget's paint costs.
    XrayAirWindowSlot airWindow_{*this};
    QImage airComposed_; // the frame it shows
};

} // namespace norlo
