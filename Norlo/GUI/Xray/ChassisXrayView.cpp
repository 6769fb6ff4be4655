#include "Norlo/GUI/Xray/ChassisXrayView.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>

#include <QApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QThreadPool>
#include <QWindow>

#include "Norlo/AppCore/Settings/AppSettings.h"
#include "Norlo/GUI/Kit/Blur.h"
#include "Norlo/GUI/Kit/ChangedPixels.h"
#include "Norlo/GUI/Kit/FramePulse.h"
#include "Norlo/GUI/Kit/Motion.h"
#include "Norlo/GUI/Kit/PaintCache.h"
#include "Norlo/GUI/Kit/PlainButtons.h"
#include "Norlo/GUI/Kit/SparseImage.h"
#include "Norlo/GUI/Xray/AnimatedAirflow.h"
#include "Norlo/GUI/Xray/ChassisRenderer.h"
#include "Norlo/GUI/Xray/FanInspectionCard.h"
#include "Norlo/GUI/Xray/FanInspectionChrome.h"
#include "Norlo/GUI/Xray/SeatReadoutPlate.h"
#include "Norlo/GUI/Xray/XrayAirTimer.h"
#include "Norlo/GUI/Xray/XrayBands.h"
#include "Norlo/GUI/Xray/XrayCardMorph.h"
#include "Norlo/GUI/Xray/XrayCoverage.h"
#include "Norlo/GUI/Xray/XrayFan.h"
#include "Norlo/GUI/Xray/XrayFanTarget.h"
#include "Norlo/GUI/Xray/XrayFlight.h"
#include "Norlo/GUI/Xray/XrayFlowField.h"
#include "Norlo/GUI/Xray/XrayPieces.h"
#include "Norlo/GUI/Xray/XrayRecording.h"
#include "Norlo/GUI/Xray/XraySaturation.h"
#include "NorloCore/Localization.h"
#include "NorloCore/SaturatingInt.h"

namespace norlo {

namespace {

// The spring that greys the chassis while a fan is inspected.
constexpr double saturationResponse = 0.58;
constexpr double saturationDamping = 0.86;
// A repaint of more places than this is drawn at once (see paintEvent).
constexpr int maxPaintRects = 8;
} // namespace

ChassisXrayView::ChassisXrayView(SheetModel& model, AppSettings& settings, const ChassisRenderer& renderer,
                                 bool lightScheme, QWidget* parent)
    : XraySchematic(parent), model_(model), settings_(settings), renderer_(renderer), light_(lightScheme),
      snapshot_(qEnvironmentVariableIsSet("NORLO_SNAPSHOT")) {
    setMouseTracking(true);
    time_.start();
    air_ = new XrayAirTimer(
        this, airInterval, [this] { return layers().airRuns; }, [this] { tick(); });
    airWorker_ = new XrayAirWorker<ChassisAirInputs>(&ChassisAir::render, this);
    airWorker_->setCollected(true); // taken at the next tick, which then asks for the one after
    connect(airWorker_, &XrayFrameWorker::frameReady, this, [this] {
        if (!air_->isActive()) {
            dropLanePictures(); // a frame that was under way as the air stopped
            return;
        }
        const QRect air = ChassisAir::extent(airWorker_->frameInputs());
        const QRect last = shownAir_;
        shownAir_ = air;
        // Only where the last frame and this one paint; all of it while the stack is scaled by a flight.
        if (flight().flightScale != 1 || last.isEmpty()) {
            update();
        } else {
            update(air | last);
        }
    });
    flight_ = new XrayFlight(this);
    saturation_ = new SpringAnimation(this, saturationResponse, saturationDamping);
    saturation_->jumpTo(1);
    connect(flight_, &XrayFlight::scaleChanged, this, [this] {
        if (gpu_ != nullptr) {
            refreshGpu();
        }
        placeOverlays();
        update();
    });
    connect(flight_, &XrayFlight::landed, this, [this] { landed(); });
    XrayCardMorph::Scene morph;
    morph.makeCard = [this](int fan) {
        std::string label = telemetry().label(fan);
        if (label.empty()) {
            label = L("Fan");
        }
        return new FanInspectionCard(model_, fan, QString::fromStdString(label), light_, this);
    };
    morph.plateFrame = [this](int seat) { return plateFrame(seat); };
    morph.plateScale = [this] { return viewMap().scale * flight_->state().flightScale; };
    morph.paintPlate = [this](QPainter& p, int seat, QPointF center, double scale) {
        paintPlate(p, seat, center, scale);
    };
    morph.chromeTitle = [this](int fan) {
        return FanInspectionChrome::title(QString::fromStdString(telemetry().label(fan)));
    };
    morph_ = new XrayCardMorph(this, std::move(morph), light_);
    connect(morph_, &XrayCardMorph::moved, this, [this] {
        updateGpuHoles();
        update();
    });
    connect(saturation_, &SpringAnimation::valueChanged, this, [this] { update(); });
    connect(&model_, &SheetModel::changed, this, [this] { modelChanged(); });
    connect(&settings_, &AppSettings::temperatureUnitChanged, this, [this] {
        markStillsDirty();
        update();
    });
    modelChanged();
}

ChassisXrayView::~ChassisXrayView() {
    FramePulse::shared().removeRider(this);
    // A drawing of the still layers under way reads the renderer and delivers to this view.
    settleStills();
    // QWidget hides and deletes the children after this part of the object is gone; a spring settling or a
    // target's hover ending on the way out must not call back into it.
    for (QObject* child : children()) {
        disconnect(child, nullptr, this, nullptr);
    }
}

void ChassisXrayView::setLightScheme(bool light) {
    light_ = light;
    markStillsDirty();
    morph_->setLightScheme(light);
    for (auto* t : targets_) {
        t->setRingColor(XrayInk::of(light).coolLabel);
    }
    refreshGpu();
    update();
}

ChassisLayout ChassisXrayView::layout() const {
    return renderer_.layout(static_cast<int>(model_.service().fans().size()));
}

XrayTelemetry ChassisXrayView::telemetry() const {
    return ChassisXrayRules::telemetry(model_, layout(), settings_.temperatureUnit(), XrayInk::of(light_));
}

ChassisHostLayers ChassisXrayView::layers() const {
    // The GPU check runs only when the advanced mode asks for the layer.
    const bool advanced = model_.airflowMode() == SheetModel::AirflowMode::advanced && !snapshot_;
    return ChassisHostLayers::of(snapshot_, model_.airflowMode(), reduceMotion(),
                                 static_cast<int>(layout().seats.size()),
                                 advanced && AnimatedAirflow::isAvailable());
}

const ZoomFlight& ChassisXrayView::flight() const {
    return flight_->state();
}

bool ChassisXrayView::isFlying() const {
    return flight_->isFlying();
}

SpringAnimation* ChassisXrayView::flightSpring() const {
    return &flight_->spring();
}

FanInspectionCard* ChassisXrayView::card() const {
    return morph_->card();
}

double ChassisXrayView::saturation() const {
    return saturation_->value();
}

XrayFanTarget* ChassisXrayView::target(int seat) const {
    return seat >= 0 && static_cast<std::size_t>(seat) < targets_.size()
               ? targets_[static_cast<std::size_t>(seat)]
               : nullptr;
}

XrayViewMap ChassisXrayView::viewMap() const {
    return XrayViewMap::of(size(), layout().width, flight().drawZoom, anchor_);
}

void ChassisXrayView::rebuildTargets(int seatCount) {
    if (static_cast<int>(targets_.size()) == seatCount) {
        return;
    }
    for (auto* t : targets_) {
        delete t;
    }
    targets_.assign(static_cast<std::size_t>(std::max(seatCount, 0)), nullptr);
    // Made back to front, so a nearer fan's target lies over a farther one's.
    for (int i : layout().seatsBackToFront()) {
        auto* target = new XrayFanTarget(this);
        target->setRingColor(XrayInk::of(light_).coolLabel);
        targets_[static_cast<std::size_t>(i)] = target;
        connect(target, &QAbstractButton::clicked, this, [this, i] { inspect(i); });
        connect(target, &XrayFanTarget::pointerEntered, this, [this, i] {
            if (!focused_) {
                setHovered(i);
            }
        });
        connect(target, &XrayFanTarget::pointerLeft, this, [this, i] {
            if (!focused_ && hovered_ == i) {
                setHovered(std::nullopt);
            }
        });
        target->show();
    }
    hovered_.reset();
}

void ChassisXrayView::setHovered(std::optional<int> seat) {
    hovered_ = seat;
    for (std::size_t i = 0; i < targets_.size(); ++i) {
        targets_[i]->setHovered(seat == static_cast<int>(i));
    }
    markStillsDirty();
    update();
}

void ChassisXrayView::modelChanged() {
    const int seats = static_cast<int>(layout().seats.size());
    // An inspection of a fan the service no longer reports ends.
    if (focused_ && *focused_ >= seats) {
        endInspection();
    }
    rebuildTargets(seats);
    morph_->refresh();
    // The model announces each small step of its eased readings, which moves no target and no card.
    if (!(overlayPlaces(telemetry()) == placed_)) {
        placeOverlays();
    }
    air_->refresh();
    if (!air_->isActive()) {
        dropLanePictures();
    }
    refreshGpu();
    // Most announcements are small steps of the model's eased readings: only what they change is drawn
    // again, the still layers when what they show changes, else the plates whose speed changed.
    const XrayTelemetry t = telemetry();
    const ChassisHostLayers shown = layers();
    bool whole = shown != shownLayers_;
    shownLayers_ = shown;
    const bool backNew =
        ChassisXrayRules::stillKey(t, ChassisXrayRules::heatTemperatureStep) != stills_.backKey;
    const bool frontNew = ChassisXrayRules::stillKey(t) != stills_.frontKey;
    const bool dirty = stills_.backDirty || stills_.frontDirty;
    // A layer whose look changed is drawn again on a pooled thread from a copy of what it shows, and only
    // the pixels that changed are repainted when it is done (a new tenth on a label repaints the label);
    // the view shows the layers as they were meanwhile. A drawing under way may show another reading than
    // this one, so this one is asked for too. Under a flight or the inspection's grey the stack is
    // composed as a whole, and the paint draws the layers.
    bool asked = false;
    if ((backNew || frontNew || stillJob_ != nullptr) && !whole && !dirty) {
        const bool composedAsIs = flight().flightScale == 1 && saturation_->value() >= 1;
        // A window that is not exposed paints nothing: its layers wait for the paint that shows them.
        const QWindow* handle = window()->windowHandle();
        const bool exposed = isVisible() && handle != nullptr && handle->isExposed();
        if (!stills_.back.isNull() && exposed && composedAsIs) {
            requestStills(stillInputs());
            asked = true;
        }
    }
    if (!asked && (backNew || frontNew || dirty)) {
        stills_.backDirty = stills_.backDirty || backNew;
        stills_.frontDirty = stills_.frontDirty || frontNew;
        dropStillRequests();
        whole = true;
    }
    std::vector<QString> readings;
    for (int k = 0; k < seats; ++k) {
        readings.push_back(SeatReadoutPlate::speedText(t.rpm(k)));
    }
    if (whole || readings.size() != shownReadings_.size()) {
        update();
    } else {
        for (std::size_t k = 0; k < readings.size(); ++k) {
            if (readings[k] != shownReadings_[k]) {
                update(plateFrame(static_cast<int>(k)).toAlignedRect().adjusted(-2, -2, 2, 2));
            }
        }
    }
    shownReadings_ = std::move(readings);
}

bool ChassisXrayView::isAirRunning() const {
    return air_->isActive();
}

void ChassisXrayView::tick() {
    const double now = static_cast<double>(time_.elapsed()) / 1000.0;
    motion_ = ChassisXrayRules::sample(clock_, now, telemetry(), layout(), reduceMotion());
    if (air_->isActive()) {
        restingAir_ = QImage(); // the air moves: its resting picture's memory back
        // The frame is shown at the next tick; while it is still being drawn the next one is dropped (the
        // clock keeps time).
        airWorker_->collect();
        const ChassisLayout l = layout();
        const XrayInk& ink = XrayInk::of(light_);
        ChassisAirInputs in = airInputs(layers(), l, ink);
        addLanes(in, l, ink);
        // Frames are drawn one at a time, so only the frame under way touches the pictures.
        if (sprites_ == nullptr) {
            sprites_ = std::make_shared<XrayLaneSprites>();
            canvases_ = std::make_shared<XrayCanvasPool>();
        }
        in.sprites = sprites_;
        in.canvases = canvases_;
        const FramePlace place = airFramePlace(in);
        if (airWorker_->request(std::move(in), place)) {
            ++(place == FramePlace::here ? airPlaces_.here : airPlaces_.pool);
        }
        return;
    }
    dropLanePictures(); // the air stands still: the pictures' memory back
    update();
}

FramePlace ChassisXrayView::airFramePlace(const ChassisAirInputs& in) {
    // A frame under way is dropped anyway, and the pictures are its own until it is done.
    if (airWorker_->isBusy() || in.sprites == nullptr) {
        return FramePlace::pool;
    }
    const ChassisAirInputs& last = airWorker_->frameInputs();
    const bool sameCanvas = airWorker_->hasFrame() && placedWith_ == in.sprites.get() &&
                            in.sameCanvas(last) && in.lanesKey == last.lanesKey;
    placedWith_ = in.sprites.get();
    return airPlacing_.next(sameCanvas, in.sprites->picturesMade(), airWorker_->waitsHere());
}

ChassisAirInputs ChassisXrayView::airInputs(const ChassisHostLayers& layers, const ChassisLayout& l,
                                            const XrayInk& ink) const {
    ChassisAirInputs in;
    in.size = size();
    in.dpr = devicePixelRatioF();
    in.zoom = flight().drawZoom;
    in.anchor = anchor_;
    in.layout = l;
    in.motion = motion_;
    in.lanes = layers.air && layers.lanes;
    in.blades = layers.air && layers.blades;
    in.ink = &ink;
    if (in.lanes) {
        in.fades = renderer_.fades(l);
    }
    return in;
}

void ChassisXrayView::addLanes(ChassisAirInputs& in, const ChassisLayout& l, const XrayInk& ink) const {
    if (!in.lanes) {
        return;
    }
    // A seat's lanes and shading follow the layout and the scheme alone, and only the phases the motion:
    // the paths are made once, not for each of the air's 20 frames a second.
    if (lanesInk_ != &ink || !(lanesLayout_ == l)) {
        lanes_ = ChassisXrayRules::laneGroups(renderer_, l, in.motion, ink);
        // The extent is asked for with every frame, on the main thread too: the lanes' points are walked
        // once for them, not at each frame.
        lanesArea_ = ChassisAir::laneArea(lanes_);
        lanesKey_ = XrayLaneSprites::newLanesKey();
        lanesLayout_ = l;
        lanesInk_ = &ink;
    }
    in.groups = lanes_;
    in.laneArea = lanesArea_;
    in.lanesKey = lanesKey_;
    for (std::size_t i = 0; i < in.groups.size(); ++i) {
        in.groups[i].phase = ChassisXrayRules::bladePhase(static_cast<int>(i), in.motion);
    }
}

void ChassisXrayView::resizeEvent(QResizeEvent* event) {
    XraySchematic::resizeEvent(event);
    markStillsDirty();
    placeOverlays();
    if (gpu_ != nullptr) {
        gpu_->setGeometry(rect());
    }
}

void ChassisXrayView::dropLanePictures() {
    sprites_.reset();
    canvases_.reset();
    shownAir_ = QRect();
    // The last frame's inputs share them too.
    airWorker_->forget();
    // So does the glow's blur scratch, kept by the frames drawn on this thread.
    if (airPlaces_.here > 0) {
        Blur::releaseScratchOfThisThread();
    }
}

void ChassisXrayView::hideEvent(QHideEvent* event) {
    XraySchematic::hideEvent(event);
    dropLanePictures(); // their memory back while the view is away
    restingAir_ = QImage();
    below_ = QImage();
    // The heated parts' picture is made again at the first new heat once shown; a drawing under way keeps
    // its own share until it is delivered.
    stills_.scratch = std::make_shared<QImage>();
}

ChassisXrayView::OverlayPlaces ChassisXrayView::overlayPlaces(const XrayTelemetry& t) const {
    const FanInspectionCard* card = morph_->card();
    return {size(),
            flight().drawZoom,
            flight().flightScale,
            anchor_,
            focused_,
            card,
            card != nullptr ? card->size() : QSize(),
            t.seatLabel};
}

void ChassisXrayView::placeOverlays() {
    const ChassisLayout l = layout();
    const XrayViewMap map = XrayViewMap::of(size(), l.width, flight().drawZoom, anchor_);
    const XrayTelemetry t = telemetry();
    placed_ = overlayPlaces(t);
    for (std::size_t i = 0; i < targets_.size() && i < l.seats.size(); ++i) {
        const auto shape = ChassisXrayRules::target(l.seats[i], map);
        auto* target = targets_[i];
        // A flight scales the targets about the anchor with the drawing (no hover ring left behind).
        const double fs = flight().flightScale;
        target->setGeometry(
            (fs == 1 ? shape.rect
                     : CardMorphRules::scaledAbout(
                           shape.rect, QPointF(anchor_.x() * width(), anchor_.y() * height()), fs))
                .toAlignedRect());
        target->setCornerRadius(shape.corner * flight().flightScale);
        // While a fan is inspected the whole view takes the click that ends it, over the targets too.
        target->setEnabled(!focused_);
        target->setAttribute(Qt::WA_TransparentForMouseEvents, focused_.has_value());
        target->setAccessibleName(QString::fromStdString(t.label(static_cast<int>(i))));
    }
    if (FanInspectionCard* card = morph_->card()) {
        const bool leading = ChassisXrayRules::cardSide(l, card->index()) == CardSide::leading;
        const int x = leading ? cardInset : width() - cardInset - card->width();
        card->move(x, height() - cardInset - card->height());
    }
    morph_->raise();
    updateGpuHoles();
}

void ChassisXrayView::refreshGpu() {
    // The GPU layer exists only in the advanced mode with motion, outside snapshots; it lies over the
    // drawing and the targets, lets clicks through, and follows the zoom of a flight.
    if (!layers().gpu) {
        delete gpu_;
        gpu_ = nullptr;
        return;
    }
    if (gpu_ == nullptr) {
        gpu_ = new AnimatedAirflow(this);
        gpu_->setGeometry(rect());
        gpu_->raise(); // above the plates and targets; it keeps clear of the overlays itself
        gpu_->show();
    }
    const ChassisLayout l = layout();
    const ZoomFlight& f = flight();
    gpu_->setInputs(ChassisXrayRules::flowField(renderer_, l), ChassisXrayRules::seatSpeeds(telemetry()),
                    !reduceMotion(), f.drawZoom * f.flightScale, {anchor_.x(), anchor_.y()},
                    f.hiRes ? inspectionZoom_ : 1, light_);
    morph_->raise();
    updateGpuHoles();
}

void ChassisXrayView::updateGpuHoles() {
    // The GPU layer is composed over its siblings: it keeps clear of the card and the chrome itself.
    if (gpu_ == nullptr) {
        return;
    }
    gpu_->setHoles(morph_->covered());
}

void ChassisXrayView::inspect(int fan) {
    if (focused_) {
        return;
    }
    setHovered(std::nullopt);
    const ChassisLayout l = layout();
    // The anchor moves without a flight: at zoom 1 it moves nothing on screen.
    anchor_ = ChassisXrayRules::zoomAnchor(l, fan);
    inspectionZoom_ = ChassisXrayRules::inspectionZoom(l, fan);
    travel(inspectionZoom_, fan);
}

void ChassisXrayView::endInspection() {
    if (!focused_) {
        return;
    }
    // The anchor stays, so the way out mirrors the way in.
    travel(1, std::nullopt);
}

void ChassisXrayView::travel(double target, std::optional<int> focus) {
    // The keyboard goes to the card, so the card's controls and Escape work at once, however the fan was
    // opened (a click on a target leaves the focus where it was, outside the view perhaps). Taken before
    // the flight starts, which may already move the targets and the focus.
    QWidget* const had = QApplication::focusWidget();
    const bool byKeys = had != nullptr && isAncestorOf(had) && hasKeyboardFocus(had);
    if (flight_->fly(target)) {
        markStillsDirty();
    }
    focused_ = focus;
    if (focused_) {
        morph_->show(*focused_);
        if (morph_->card() != nullptr) {
            // With the keyboard's ring when the keyboard opened it.
            morph_->card()->track()->setFocus(byKeys ? Qt::TabFocusReason : Qt::OtherFocusReason);
        }
    } else {
        morph_->hide();
    }
    followInspection();
    saturation_->setTarget(focused_ ? focusedSaturation : 1);
    placeOverlays();
    refreshGpu();
    update();
}

void ChassisXrayView::landed() {
    markStillsDirty();
    placeOverlays();
    refreshGpu();
    update();
}

void ChassisXrayView::mousePressEvent(QMouseEvent* event) {
    // While a fan is inspected a click anywhere outside the card flies back out.
    if (focused_ && event->button() == Qt::LeftButton) {
        endInspection();
        event->accept();
        return;
    }
    XraySchematic::mousePressEvent(event);
}

void ChassisXrayView::markStillsDirty() {
    stills_.backDirty = true;
    stills_.backWhole = true;
    stills_.frontWhole = true;
    stills_.frontDirty = true;
    stills_.caseDirty = true;
    dropStillRequests();
}

ChassisXrayView::StillInputs ChassisXrayView::stillInputs() const {
    StillInputs in;
    in.size = size();
    in.dpr = devicePixelRatioF();
    in.zoom = flight().drawZoom;
    in.anchor = anchor_;
    in.layout = layout();
    in.telemetry = telemetry();
    in.focused = focused_;
    in.hovered = hovered_;
    in.renderer = &renderer_;
    return in;
}

void ChassisXrayView::dropStillRequests() {
    ++stillGeneration_;
    stillRequest_.reset();
}

void ChassisXrayView::requestStills(StillInputs in) {
    if (stillJob_ != nullptr) {
        stillRequest_ = std::move(in); // the latest reading only
        return;
    }
    startStills(std::move(in));
}

void ChassisXrayView::startStills(StillInputs in) {
    auto job = std::make_shared<StillJob>();
    job->layers = stills_; // the pictures shared until drawn on: the view shows its own meanwhile
    job->in = std::move(in);
    job->generation = stillGeneration_;
    stillJob_ = job;
    // Delivered by a queued call: Qt drops it with the view, and the view waits for the drawing as it goes.
    auto work = [this, job] {
        job->changed = StillLayers::draw(job->layers, job->in, job->backMoved);
        QMetaObject::invokeMethod(
            this, [this, job] { stillsDrawn(job); }, Qt::QueuedConnection);
        job->done.release();
    };
    if (drawsInPlace()) {
        work();
    } else {
        QThreadPool::globalInstance()->start(std::move(work));
    }
}

// NOLINTNEXTLINE(performance-unnecessary-value-param): by value, so that the view may let its own go
void ChassisXrayView::stillsDrawn(std::shared_ptr<StillJob> job) {
    if (job != stillJob_ || stillsHeld_) {
        return; // already taken by a wait, or already waiting for the pulse
    }
    // A drawing comes in a few milliseconds after the display step that asked for it, which the frame
    // pulse's pass carried when it beats (a figure rolling, the air moving): shown at once it costs a paint
    // cycle and a flush of its own just after that frame's. It is shown in the pulse's next pass instead,
    // painted with that frame (the frame the rolls first show the same step in); the pulse stopping first
    // shows it then.
    FramePulse& pulse = FramePulse::shared();
    if (pulse.isBeating() && isVisible()) {
        stillsHeld_ = true;
        const auto show = [this] { takeStills(stillJob_); };
        pulse.addRider(this, show, show);
        return;
    }
    takeStills(std::move(job));
}

// NOLINTNEXTLINE(performance-unnecessary-value-param): by value, so that the view may let its own go
void ChassisXrayView::takeStills(std::shared_ptr<StillJob> job) {
    if (stillsHeld_) {
        stillsHeld_ = false;
        FramePulse::shared().removeRider(this);
    }
    if (job == nullptr || job != stillJob_) {
        return;
    }
    stillJob_.reset();
    if (job->generation == stillGeneration_) {
        stills_ = std::move(job->layers);
        StillLayers::takeBackPatch(stills_); // the drawing's copy is gone: the layer is the view's alone
        if (!isVisible()) {
            stills_.scratch = std::make_shared<QImage>(); // hidden while it was drawn
        }
        belowStale_ |= job->backMoved;
        if (!job->changed.isEmpty()) {
            update(job->changed.adjusted(-1, -1, 1, 1));
        }
    }
    if (stillRequest_) {
        StillInputs next = std::move(*stillRequest_);
        stillRequest_.reset();
        startStills(std::move(next));
    }
}

void ChassisXrayView::settleStills() {
    if (stillJob_ != nullptr) {
        stillJob_->done.acquire();
        stillJob_->done.release(); // a later wait for the same drawing returns at once
    }
}

void ChassisXrayView::waitForStills() {
    while (stillJob_ != nullptr) {
        settleStills();
        takeStills(stillJob_); // the queued delivery then finds it taken
    }
}

void ChassisXrayView::renderStills() {
    // The drawing under way read the same glow store; what it drew is out of date once this one is done.
    settleStills();
    dropStillRequests();
    QRect backMoved;
    StillLayers::draw(stills_, stillInputs(), backMoved);
    StillLayers::takeBackPatch(stills_);
    belowStale_ |= backMoved;
}

void ChassisXrayView::paintStack(QPainter& p, const ChassisLayout& l, const XrayTelemetry& t, QRect area,
                                 bool back, bool air, bool labels) const {
    const ChassisHostLayers layer = layers();
    const XrayInk& ink = t.palette();
    if (back) {
        drawInBands(p, stills_.back, area);
    }
    if (layer.air && air) {
        // While the air runs its frames come from the worker; before the first frame arrives, and for
        // a frame drawn for another size, zoom or scheme, the air is drawn here instead.
        ChassisAirInputs want = airInputs(layer, l, ink);
        if (air_->isActive() && airWorker_->hasFrame() && airWorker_->frameInputs().sameCanvas(want)) {
            drawInBands(p, airWorker_->frame(), shownAir_ & area);
        } else if (!air_->isActive() && !snapshot_ && !flight_->isFlying()) {
            // Air at rest (X-ray Off, reduce motion, a covered window) outside a flight: its blades and lanes
            // are drawn once and copied, so a repaint of a label or a plate strokes none of them.
            if (restingAir_.isNull() || !restingAirInputs_.sameCanvas(want) ||
                !(restingAirInputs_.motion == want.motion)) {
                addLanes(want, l, ink);
                restingAir_ = ChassisAir::render(want);
                restingAirInputs_ = std::move(want);
            }
            drawInBands(p, restingAir_, area);
        } else {
            addLanes(want, l, ink);
            ChassisAir::paint(p, want);
        }
    }
    // The labels, from the parts of their layer that hold anything.
    if (labels) {
        drawPieces(p, stills_.front, area, stills_.frontScale);
    }
    eachPlate(l, area, [&](int k, const ChassisLayout::Seat& seat, QPointF centre, double scale) {
        plates_[static_cast<std::size_t>(k)].paint(p, centre, seat, scale, QString::fromStdString(t.label(k)),
                                                   t.rpm(k), ink);
        return true;
    });
}

bool ChassisXrayView::eachPlate(
    const ChassisLayout& l, QRect area,
    const std::function<bool(int, const ChassisLayout::Seat&, QPointF, double)>& plate) const {
    const XrayViewMap map = XrayViewMap::of(size(), l.width, flight().drawZoom, anchor_);
    plates_.resize(l.seats.size());
    for (int k = 0; k < static_cast<int>(l.seats.size()); ++k) {
        if (morph_->shown() == k) {
            continue; // the overlay draws it while it morphs; the card stands in for it
        }
        const auto& seat = l.seats[static_cast<std::size_t>(k)];
        const QPointF centre = map.map(ChassisXrayRules::plateCentre(seat));
        if (!QRectF(area).intersects(
                SeatReadoutPlate::reach(SeatReadoutPlate::frame(seat, map.scale, centre)))) {
            continue;
        }
        if (!plate(k, seat, centre, map.scale)) {
            return false;
        }
    }
    return true;
}

void ChassisXrayView::setUnderlay(const Underlay& underlay) {
    const bool opaque = underlay.card.alpha() == 255 && underlay.chassis.alpha() == 255;
    if (opaque && underlay_ == underlay) {
        return;
    }
    if (opaque) {
        underlay_ = underlay;
    } else {
        underlay_.reset();
    }
    setAttribute(Qt::WA_OpaquePaintEvent, opaque);
    update();
}

void ChassisXrayView::paintEvent(QPaintEvent* event) {
    if (width() <= 0 || height() <= 0) {
        return;
    }
    if (stills_.backDirty || stills_.frontDirty || stills_.back.isNull()) {
        renderStills();
    }
    QPainter p(this);
    const QRegion region = event->region() & rect();
    // A repaint of several places (the plates of two fans, a label beside them) at rest is drawn place by
    // place, each under a clip of its own rect: under a clip of several rects Qt blends even a few dozen
    // rows in parts over its thread pool, a hand-off and a wake-up per part, where under one rect it blends
    // them here. Only where every layer is copied from a picture within the clip: the air drawn straight
    // (moving, or in a snapshot) and the greyed or flown stack set clips of their own.
    const bool atRest = !air_->isActive() && !snapshot_ && !flight_->isFlying() &&
                        flight().flightScale == 1 && saturation_->value() >= 1;
    if (atRest && region.rectCount() > 1 && region.rectCount() <= maxPaintRects) {
        for (const QRect& r : region) {
            p.save();
            p.setClipRect(r, Qt::IntersectClip);
            paintArea(p, r);
            p.restore();
        }
        return;
    }
    paintArea(p, event->rect() & rect());
}

void ChassisXrayView::paintArea(QPainter& p, QRect area) {
    const ChassisLayout l = layout();
    const XrayTelemetry t = telemetry();
    const double dpr = devicePixelRatioF();
    // While a fan is inspected, or during a flight, the stack is composed offscreen first, to be greyed
    // and scaled as a whole.
    const double fs = flight().flightScale;
    const double saturation = saturation_->value();
    const bool whole = saturation < 1 || fs != 1;
    // The picture holds the view's device pixels: a painter at another scale (a snapshot drawn larger)
    // fills and composes at its own.
    const QTransform device = p.deviceTransform();
    const bool ownPixels = device.type() <= QTransform::TxScale && device.m11() == dpr && device.m22() == dpr;
    if (underlay_ && !whole && ownPixels) {
        // The frame's fills and the back layer, copied from one picture: an air frame is then one copy,
        // the air and what lies over it.
        p.save();
        p.setCompositionMode(QPainter::CompositionMode_Source);
        drawInBands(p, below(), area);
        p.restore();
        paintStack(p, l, t, area, false);
        return;
    }
    if (underlay_) {
        // The frame's fills, as it paints them, beneath the drawing.
        fillInBands(p, QRectF(area), area, underlay_->card);
        fillInBands(p, underlay_->area, area, underlay_->chassis);
    }
    if (whole) {
        // Scaled by a flight, the whole stack; greyed alone, only the area asked for, composed in bands.
        const bool scaled = fs != 1;
        const QRect part = scaled ? rect() : area;
        QImage stack(stills_.back.size(), QImage::Format_ARGB32_Premultiplied);
        stack.setDevicePixelRatio(dpr);
        stack.fill(Qt::transparent);
        {
            QPainter offscreen(&stack);
            paintStack(offscreen, l, t, part);
        }
        desaturate(stack, saturation, devicePixels(part, dpr));
        if (!scaled) {
            drawInBands(p, stack, part);
            return;
        }
        const QPointF a(anchor_.x() * width(), anchor_.y() * height());
        p.save();
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        p.setClipRect(rect());
        p.translate(a);
        p.scale(fs, fs);
        p.translate(-a);
        p.drawImage(QRectF(0, 0, width(), height()), stack);
        p.restore();
    } else {
        paintStack(p, l, t, area);
    }
}

const QImage& ChassisXrayView::below() {
    const bool fits = !below_.isNull() && below_.size() == stills_.back.size() &&
                      below_.devicePixelRatio() == stills_.back.devicePixelRatio() &&
                      belowUnderlay_ == underlay_;
    if (fits && belowBack_ == stills_.back.cacheKey()) {
        return below_;
    }
    // A new back layer that differs from the last in a part (new heat colours) is composed there alone.
    QRect area(QPoint(0, 0), size());
    if (fits) {
        area &= belowStale_;
    } else {
        below_ = QImage(stills_.back.size(), QImage::Format_ARGB32_Premultiplied);
        below_.setDevicePixelRatio(stills_.back.devicePixelRatio());
    }
    if (!area.isEmpty()) {
        // As the view paints them (the underlay is opaque, so the picture is too).
        QPainter q(&below_);
        fillInBands(q, QRectF(area), area, underlay_->card);
        fillInBands(q, underlay_->area, area, underlay_->chassis);
        drawInBands(q, stills_.back, area);
    }
    belowBack_ = stills_.back.cacheKey();
    belowUnderlay_ = underlay_;
    belowStale_ = QRect();
    return below_;
}

QRectF ChassisXrayView::plateFrame(int seat) const {
    const ChassisLayout l = layout();
    if (seat < 0 || static_cast<std::size_t>(seat) >= l.seats.size()) {
        // No seat: the card grows from the middle of the view.
        return {QPointF(width() / 2.0, height() / 2.0), QSizeF()};
    }
    const XrayViewMap map = viewMap();
    const auto& s = l.seats[static_cast<std::size_t>(seat)];
    const QRectF f = SeatReadoutPlate::frame(s, map.scale, map.map(ChassisXrayRules::plateCentre(s)));
    // The flight scales the whole stack about the anchor, the plates with it.
    return CardMorphRules::scaledAbout(f, QPointF(anchor_.x() * width(), anchor_.y() * height()),
                                       flight().flightScale);
}

void ChassisXrayView::paintPlate(QPainter& p, int seat, QPointF center, double scale) const {
    const ChassisLayout l = layout();
    if (seat < 0 || static_cast<std::size_t>(seat) >= l.seats.size()) {
        return;
    }
    const XrayTelemetry t = telemetry();
    SeatReadoutPlate::paint(p, center, l.seats[static_cast<std::size_t>(seat)], scale,
                            QString::fromStdString(t.label(seat)), t.rpm(seat), t.palette());
}

} // namespace norlo
