#pragma once
// The live cut-away of a laptop seen from above: case, board, cooling, blowers, airflow lanes, fan
// readouts and a click-to-inspect zoom into a fan.

#include <array>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <QElapsedTimer>
#include <QImage>
#include <QPointF>
#include <QRect>
#include <QRegion>
#include <QString>
#include <QTimer>

#include "Norlo/AppCore/Model/AirflowClock.h"
#include "Norlo/AppCore/Model/SheetModel.h"
#include "Norlo/GUI/Xray/LaptopDrawing.h"
#include "Norlo/GUI/Xray/LaptopInspection.h"
#include "Norlo/GUI/Xray/LaptopStillLayers.h"
#include "Norlo/GUI/Xray/SeatReadoutPlate.h"
#include "Norlo/GUI/Xray/XrayLanes.h"
#include "Norlo/GUI/Xray/XraySchematic.h"

namespace norlo {

class AnimatedAirflow;
class AppSettings;
class FanInspectionCard;
class LaptopAirWorker;
struct LaptopAirInputs;
class SpringAnimation;
class XrayCardMorph;
class XrayFanTarget;
class XrayAirTimer;
class XrayCanvasPool;
class XrayFlight;
class XrayLaneSprites;

// Which layer draws the air and the blades, by snapshot mode, airflow mode, reduce motion and fans.
struct LaptopLayers {
    bool gpu = false;           // the GPU airflow layer is present
    bool air = false;           // the air layer is present
    bool airRuns = false;       // its timer runs
    bool lanes = false;         // it draws the lanes
    bool movingBlades = false;  // it draws the blades of the sampled frame
    bool restingBlades = false; // the rotor layer draws the blades at rest
    bool operator==(const LaptopLayers&) const = default;

    static LaptopLayers of(bool snapshot, SheetModel::AirflowMode mode, bool reduceMotion, int fanCount);
};

class InsideMacXray : public XraySchematic {
    Q_OBJECT
public:
    InsideMacXray(SheetModel& model, AppSettings& settings, bool lightScheme, QWidget* parent = nullptr);
    ~InsideMacXray() override;

    void setLightScheme(bool light) override;
    void setUnderlay(const Underlay& underlay) override;

    // Per drawn seat: display speed (0 when missing) over max(grid maximum, 1), not clamped.
    static std::vector<double> seatSpeeds(const std::vector<double>& displayRpms, double rpmMax,
                                          int fanCount);
    std::vector<double> seatSpeeds() const;
    // The left and right speeds the motion clock samples: the right one repeats a single fan's speed.
    static std::pair<double, double> motionSpeeds(const std::vector<double>& displayRpms);

    void inspect(int fan);
    void endInspection() override;

    int seatCount() const;
    LaptopLayers layers() const;
    bool isAirRunning() const;
    const ZoomFlight& flight() const;
    QPointF zoomAnchor() const { return anchor_; }
    std::optional<int> hoveredFan() const { return hovered_; }
    std::optional<int> focusedFan() const override { return focused_; }
    // The fan whose card and chrome are on screen: the focused fan, or the one whose card is still
    // leaving after the inspection ended.
    std::optional<int> shownCard() const;
    // How far the card and the chrome have come in: 0 gone (the plate in its seat), 1 the full card.
    double inspectionPresence() const;
    SpringAnimation& presenceAnimation() const;
    // The readout plate's frame of a seat as shown now (the flight's scale included).
    QRectF plateFrame(int seat) const;
    // The frame the card occupies at the current presence: the plate's frame growing into the card's.
    QRectF morphFrame() const;
    double chromeOpacity() const;
    // The chrome enters scaled from 0.96 about its top-leading corner.
    double chromeScale() const;
    // The card's growth and fade, shared with the other X-ray views.
    XrayCardMorph& morph() const { return *morph_; }
    XrayFanTarget* target(int seat) const override;
    FanInspectionCard* card() const;
    AnimatedAirflow* airflowLayer() const { return gpu_; }
    const AirflowFrame& motion() const { return motion_; }
    // The stored pictures the air's lanes are put together from while it runs (none while it stands). A
    // frame under way draws into them on the pool: read them once it is drawn (waitForAirFrames).
    const XrayLaneSprites* lanePictures() const { return sprites_.get(); }
    // A canvas point in view coordinates at the current drawing zoom.
    QPointF toView(QPointF canvas) const;
    double unitScale() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    LaptopScene scene() const;
    void modelChanged();
    void updateTimer();
    void tick();
    void travel(double target, std::optional<int> focus);
    void landed();
    void placeOverlays();
    void refreshGpu();
    void renderStill();
    // Where the still layers lie in the view as it is now.
    LaptopStillLayers::Canvas stillCanvas() const;
    // Whether a click at a point belongs to the chrome's pill or hint (only while a fan is focused).
    bool chromeCovers(QPointF point) const;
    void updateGpuHoles();
    // The air and the plates over `area` (view points).
    void paintAir(QPainter& p, const LaptopLayers& l, const LaptopScene& s, QRect area);
    // Whether the painter draws in the view's own device pixels (not a snapshot at another scale).
    bool inOwnPixels(const QPainter& p) const;
    void paintPlate(QPainter& p, int seat, QPointF center, double scale) const;
    // The readout plates of the seats not standing in for the card.
    void paintPlates(QPainter& p, const LaptopScene& s) const;
    LaptopAirInputs airInputs(const LaptopLayers& l) const;
    // The seats' lanes at the frame's motion, made once for the fans and the scheme.
    void addLanes(LaptopAirInputs& in);
    // A new air frame arrived: repainted where it and the frame before it paint.
    void airFrameReady();
    // The lanes' pictures and the frames' images let go (the air stands still, or the view is away).
    void dropLanePictures();
    // The underlay's fills with the still layers over them, one opaque picture, drawn again when either
    // changed.
    const QImage& below();
    // Whether the still layers must be drawn again before they are shown.
    bool stillOutOfDate() const;

    SheetModel& model_;
    AppSettings& settings_;
    bool light_;
    bool snapshot_;
    AirflowClock clock_;
    AirflowFrame motion_;
    XrayFlight* flight_ = nullptr;
    QPointF anchor_{0.5, 0.5};
    std::optional<int> hovered_;
    std::optional<int> focused_;
    SpringAnimation* saturation_ = nullptr;
    XrayCardMorph* morph_ = nullptr;
    XrayAirTimer* air_ = nullptr;
    LaptopAirWorker* airWorker_ = nullptr;
    std::shared_ptr<XrayLaneSprites> sprites_;
    std::shared_ptr<XrayCanvasPool> canvases_;
    QRect shownAir_; // where the frame shown paints, view points
    // The air at rest (under reduce motion, or with the fans still) drawn once for the inputs it shows: each
    // repaint of a heat figure or a plate drew its glowing lanes again.
    QImage restingAir_;
    std::shared_ptr<const LaptopAirInputs> restingAirInputs_;
    // The lanes as last made, for the fans and the scheme they were made for, and the key naming them.
    std::vector<XrayLaneGroup> lanes_;
    int lanesFans_ = -1;
    bool lanesLight_ = false;
    quint64 lanesKey_ = 0;
    QElapsedTimer time_;
    LaptopStillLayers still_;
    std::optional<Underlay> underlay_; // painted here, the view then opaque
    QImage below_;
    QRegion belowStale_; // view points where the still layers changed since `below_` was composed
    std::optional<Underlay> belowUnderlay_;
    bool stillDirty_ = true; // size, zoom, anchor or scheme changed
    LaptopLayers shownLayers_;
    std::vector<QString> shownReadings_; // the plates' speeds as last announced
    std::array<XrayFanTarget*, 2> targets_{};
    // The plates' pictures: the air's frames repaint them 20 times a second.
    mutable std::array<SeatPlatePicture, 2> plates_;
    AnimatedAirflow* gpu_ = nullptr;
    QWidget* watchedWindow_ = nullptr;
};

} // namespace norlo
