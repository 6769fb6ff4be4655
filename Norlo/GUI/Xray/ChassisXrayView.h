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
#include "Norlo/GUI/Xray/ChassisAir.h"
#include "Norlo/GUI/Xray/ChassisStillLayers.h"
#include "Norlo/GUI/Xray/ChassisXrayViewRules.h"
#include "Norlo/GUI/Xray/LaptopInspection.h"
#include "Norlo/GUI/Xray/SeatReadoutPlate.h"
#include "Norlo/GUI/Xray/XrayAirWorker.h"
#include "Norlo/GUI/Xray/XrayGlow.h"
#include "Norlo/GUI/Xray/XrayLaneSprites.h"
#include "Norlo/GUI/Xray/XrayLanes.h"
#include "Norlo/GUI/Xray/XrayPieces.h"
#include "Norlo/GUI/Xray/XrayRecording.h"
#include "Norlo/GUI/Xray/XraySchematic.h"

namespace norlo {

class AnimatedAirflow;
class AppSettings;
class ChassisRenderer;
class FanInspectionCard;
class SpringAnimation;
class XrayAirTimer;
class XrayCardMorph;
class XrayFanTarget;
class XrayFlight;

class ChassisXrayView : public XraySchematic {
    Q_OBJECT
public:
    static constexpr int airInterval = 50; // ms: the air layer redraws at most 20 times a second
    static constexpr double focusedSaturation = 0.72;
    static constexpr int cardInset = 18;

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
    using StillRedraws = ChassisStillRedraws;
    StillRedraws stillRedraws() const { return stills_.redraws; }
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

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    // Lets the moving lanes' pictures go (the air stopped or the view is away).
    void dropLanePictures();
    void mousePressEvent(QMouseEvent* event) override;

private:
    // Everything the view paints over `area` (view points), onto a painter in view points.
    void paintArea(QPainter& p, QRect area);
    // Calls `plate` with each seat whose plate the view paints over `area` (view points): its index, the
    // seat, the plate's centre and scale; stops at the first false, and returns it.
    bool eachPlate(const ChassisLayout& l, QRect area,
                   const std::function<bool(int, const ChassisLayout::Seat&, QPointF, double)>& plate) const;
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
    using StillInputs = ChassisStillInputs;
    using StillLayers = ChassisStillLayers;
    StillInputs stillInputs() const;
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
    QImage below_;         // the underlay's fills and the back layer, one opaque picture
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
};

} // namespace norlo
