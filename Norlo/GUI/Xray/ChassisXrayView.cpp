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
#include "Norlo/GUI/Kit/WholeSight.h"
#include "Norlo/GUI/Kit/X11FrameWindow.h"
#include "Norlo/GUI/Xray/AnimatedAirflow.h"
#include "Norlo/GUI/Xray/ChassisRenderer.h"
#include "Norlo/GUI/Xray/FanInspectionCard.h"
#include "Norlo/GUI/Xray/FanInspectionChrome.h"
#include "Norlo/GUI/Xray/SeatReadoutPlate.h"
#include "Norlo/GUI/Xray/XrayAirComposition.h"
#include "Norlo/GUI/Xray/XrayAirTimer.h"
#include "Norlo/GUI/Xray/XrayAirWindowSlot.h"
#include "Norlo/GUI/Xray/XrayBands.h"
#include "Norlo/GUI/Xray/XrayCardMorph.h"
#include "Norlo/GUI/Xray/XrayCoverage.h"
#include "Norlo/GUI/Xray/XrayFan.h"
#include "Norlo/GUI/Xray/XrayFanTarget.h"
#include "Norlo/GUI/Xray/XrayFlight.h"
#include "Norlo/GUI/Xray/XrayFlowField.h"
#include "Norlo/GUI/Xray/XrayRecording.h"
#include "Norlo/GUI/Xray/XraySaturation.h"
#include "NorloCore/Localization.h"
#include "NorloCore/SaturatingInt.h"

namespace norlo {

namespace {

// The spring that greys the chassis while a fan is inspected.
constexpr double saturationResponse = 0.58;
constexpr double saturationDamping = 0.86;
// How far past the lanes' layer an air frame can paint, in layout units: three radii of the widest glow's
// blur (9) and its layer's rounding.
constexpr double airSpread = 30;
// The labels' layer is composed over the parts of bands this high that hold anything.
constexpr int inkBandRows = 16;
// Device pixels around a text's box that its glyphs' antialiasing may reach.
constexpr int textMargin = 3;
// A repaint of more places than this is drawn at once (see paintEvent).
constexpr int maxPaintRects = 8;
// Where two sets of pieces differ (device pixels): the pieces of either not found in the other as they
// are, in the same place.
QRect unmatchedPieces(const std::vector<XrayPiece>& a, const std::vector<XrayPiece>& b) {
    // Mostly the very same pieces in the same order (the labels unchanged since the frame was asked for):
    // that is one pass, not a search for each piece.
    auto same = [](const XrayPiece& x, const XrayPiece& y) {
        return x.rect == y.rect && x.image.cacheKey() == y.image.cacheKey();
    };
    if (std::equal(a.begin(), a.end(), b.begin(), b.end(), same)) {
        return {};
    }
    auto missing = [](const std::vector<XrayPiece>& from, const std::vector<XrayPiece>& in) {
        QRect rect;
        for (const XrayPiece& piece : from) {
            const bool kept = std::any_of(in.begin(), in.end(), [&](const XrayPiece& other) {
                return other.rect == piece.rect && other.image.cacheKey() == piece.image.cacheKey();
            });
            if (!kept) {
                rect |= piece.rect;
            }
        }
        return rect;
    };
    return missing(a, b) | missing(b, a);
}

// Maps layout units onto a painter at a zoom about an anchor, as every layer draws.
void applyZoom(QPainter& p, QSizeF view, double layoutWidth, double zoom, QPointF anchor) {
    if (zoom != 1) {
        p.translate((1 - zoom) * view.width() * anchor.x(), (1 - zoom) * view.height() * anchor.y());
    }
    const double s = layoutWidth > 0 ? view.width() / layoutWidth * zoom : 0;
    p.scale(s, s);
}

} // namespace

bool ChassisAirInputs::sameCanvas(const ChassisAirInputs& other) const {
    return size == other.size && dpr == other.dpr && zoom == other.zoom && anchor == other.anchor &&
           layout == other.layout && lanes == other.lanes && blades == other.blades && ink == other.ink &&
           fades == other.fades;
}

void ChassisAir::paint(QPainter& p, const ChassisAirInputs& in, bool ontoClear, StalePixels* stale) {
    if ((!in.lanes && !in.blades) || in.ink == nullptr) {
        if (stale != nullptr) {
            stale->clearBut();
        }
        return;
    }
    const ChassisLayout& l = in.layout;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setClipRect(QRectF(0, 0, in.size.width(), in.size.height()));
    applyZoom(p, in.size, l.width, in.zoom, in.anchor);
    const bool drawn = in.lanes && in.sprites != nullptr &&
                       in.sprites->draw(p, in.groups, in.fades, *in.ink, ontoClear, stale, in.lanesKey);
    // Whatever the pictures left stale goes before anything else is drawn.
    if (stale != nullptr) {
        stale->clearBut();
    }
    if (in.lanes && !drawn) {
        XrayLanes::draw(p, in.groups, in.fades, *in.ink);
    }
    if (in.blades) {
        for (int i : l.seatsBackToFront()) {
            const auto& seat = l.seats[static_cast<std::size_t>(i)];
            const double phase = ChassisXrayRules::bladePhase(i, in.motion);
            if (in.sprites == nullptr || !in.sprites->blades().draw(p, seat, phase, *in.ink)) {
                XrayFan::blades(p, seat, phase, *in.ink);
            }
        }
    }
    p.restore();
}

// What XrayLanes::layerBounds gives, or a little more around a quadratic curve, from the lanes' points
// alone: making the lanes' painter paths for it cost more than composing a frame.
QRectF ChassisAir::laneArea(const std::vector<XrayLaneGroup>& groups) {
    double left = std::numeric_limits<double>::infinity();
    double top = left;
    double right = -left;
    double bottom = -left;
    for (const auto& group : groups) {
        for (const auto& lane : group.lanes) {
            for (const auto& element : lane.elements) {
                const int count = element.kind == XrayPath::Kind::close   ? 0
                                  : element.kind == XrayPath::Kind::quad  ? 2
                                  : element.kind == XrayPath::Kind::cubic ? 3
                                                                          : 1;
                for (int k = 0; k < count; ++k) {
                    const QPointF& q = element.points[static_cast<std::size_t>(k)];
                    left = std::min(left, q.x());
                    right = std::max(right, q.x());
                    top = std::min(top, q.y());
                    bottom = std::max(bottom, q.y());
                }
            }
        }
    }
    const QRectF bounds(QPointF(left, top), QPointF(right, bottom));
    return right < left || bounds.isEmpty() ? QRectF() : bounds.adjusted(-30, -30, 30, 30);
}

QRect ChassisAir::extent(const ChassisAirInputs& in) {
    const QRect view(QPoint(0, 0), in.size);
    if ((!in.lanes && !in.blades) || in.ink == nullptr) {
        return {};
    }
    const ChassisLayout& l = in.layout;
    QRectF area;
    if (in.lanes) {
        area |= in.laneArea ? *in.laneArea : laneArea(in.groups);
    }
    if (in.blades) {
        for (const auto& seat : l.seats) {
            const double hh = XrayFan::halfHeight(seat);
            area |= QRectF(seat.center.x - seat.radius, seat.center.y - hh, 2 * seat.radius, 2 * hh);
        }
    }
    if (area.isEmpty()) {
        return {};
    }
    // The widest glow spreads three of its blur radii past the lanes' layer; then a few points for the
    // layers' pixel rounding and antialiasing.
    area.adjust(-airSpread, -airSpread, airSpread, airSpread);
    const XrayViewMap map = XrayViewMap::of(in.size, l.width, in.zoom, in.anchor);
    return QRectF(map.map(area.topLeft()), map.map(area.bottomRight()))
               .toAlignedRect()
               .adjusted(-3, -3, 3, 3) &
           view;
}

QImage ChassisAir::render(const ChassisAirInputs& in) {
    const QImage image = drawAirFrame(
        in.canvases.get(), in.size, in.dpr, in.canvases != nullptr ? extent(in) : QRect(),
        [&in](QPainter& p, bool ontoClear, StalePixels* stale) { paint(p, in, ontoClear, stale); });
    if (in.composition != nullptr) {
        in.composition->compose(image);
    }
    return image;
}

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
        shownAir_ = air; // composed for the window from here on
        if (showAirOnWindow(air)) {
            return;
        }
        if (const auto& composed = airWorker_->frameInputs().composition; composed != nullptr) {
            composed->target = QImage(); // the window's memory back
        }
        // Only where the last frame and this one paint; all of it while the stack is scaled by a flight.
        if (flight().flightScale != 1 || last.isEmpty()) {
            update();
        } else {
            update(air | last);
        }
    });
    if (X11FrameWindow::isAvailable() && !snapshot_) {
        setAirWindow(new X11FrameWindow(this, X11FrameWindow::Transport::sharedMemory));
    }
    flight_ = new XrayFlight(this);
    saturation_ = new SpringAnimation(this, saturationResponse, saturationDamping);
    saturation_->jumpTo(1);
    connect(flight_, &XrayFlight::scaleChanged, this, [this] {
        checkAirWindow();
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
        checkAirWindow();
        updateGpuHoles();
        update();
    });
    connect(saturation_, &SpringAnimation::valueChanged, this, [this] {
        checkAirWindow();
        update();
    });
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
    checkAirWindow(true);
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
        // A face or ring the target starts to show would lie beneath the air's window.
        target->installEventFilter(this);
        connect(target, &XrayFanTarget::hoverAmountChanged, this, [this] { checkAirWindow(); });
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
    checkAirWindow();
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
                updateBeside(plateFrame(static_cast<int>(k)).toAlignedRect().adjusted(-2, -2, 2, 2));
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
        composeWithFrame(in);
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
    checkAirWindow(true);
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
        checkAirWindow(true);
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
    checkAirWindow();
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
        job->changed = drawStills(job->layers, job->in, job->backMoved);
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
        takeBackPatch(stills_); // the drawing's copy is gone: the layer is the view's alone
        if (!isVisible()) {
            stills_.scratch = std::make_shared<QImage>(); // hidden while it was drawn
        }
        belowStale_ |= job->backMoved;
        if (!job->changed.isEmpty()) {
            updateBeside(job->changed.adjusted(-1, -1, 1, 1));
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

QRect ChassisXrayView::heatedArea(StillLayers& s, const StillInputs& in, QSize pixels) {
    const ChassisLayout& l = in.layout;
    const XrayTelemetry& t = in.telemetry;
    std::vector<double> highlights;
    for (int i = 0; i < static_cast<int>(l.seats.size()); ++i) {
        highlights.push_back(ChassisXrayRules::housingHighlight(i, in.focused, in.hovered));
    }
    HeatedAreaKey key{pixels, in.dpr, in.zoom, in.anchor, l.seats.size(), t.ink, std::move(highlights)};
    if (key == s.heatedFor) {
        return s.heated;
    }
    const auto prepare = [&](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setClipRect(QRectF(QPointF(0, 0), QSizeF(in.size)));
        applyZoom(p, in.size, l.width, in.zoom, in.anchor);
    };
    const auto drawn = [&](const std::function<void(QPainter&)>& draw) {
        QImage image = clearPicture(pixels, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(in.dpr);
        drawOnPooledThread(image, QFont(), [&](QPainter& p) {
            prepare(p);
            draw(p);
        });
        return image;
    };
    const auto width = static_cast<std::size_t>(pixels.width());
    const auto index = [&](int x, int y) { return (static_cast<std::size_t>(y) * width) + x; };
    // The parts keep their shapes at any heat, and only their colours and glows' opacities follow it: what
    // they paint at the coolest, a middling and the hottest reading is all they can paint.
    QRect area;
    std::vector<std::uint8_t> parts(width * static_cast<std::size_t>(pixels.height()), 0);
    for (const double celsius : {heatedAreaCool, heatedAreaWarm, heatedAreaHot}) {
        XrayTelemetry at = t;
        at.soc = celsius;
        at.watts = XrayTelemetry::estimatedWatts(celsius);
        at.glows = nullptr;
        const QImage image = drawn([&](QPainter& p) { in.renderer->drawFurniture(p, l, at); });
        for (const QRect& row : paintedBands(image, 1, image.width())) {
            area |= row;
            const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(row.top()));
            for (int x = row.left(); x <= row.right(); ++x) {
                parts[index(x, row.top())] |= qAlpha(line[x]) != 0 ? 1 : 0;
            }
        }
    }
    s.heated = area.isEmpty()
                   ? QRect()
                   : area.adjusted(-heatedAreaMargin, -heatedAreaMargin, heatedAreaMargin, heatedAreaMargin) &
                         QRect(QPoint(0, 0), pixels);
    s.heatedFor = key;
    s.housingRows.clear();
    s.housingClip = QRect();
    if (s.heated.isEmpty() || l.seats.empty()) {
        return s.heated;
    }
    // Where the housings paint apart from the parts (the margin between them kept), the parts' drawing
    // leaves the back layer's pixels as they are at any heat: kept there, the housings need no drawing.
    const QImage housings = drawn([&](QPainter& p) {
        for (int i : l.seatsBackToFront()) {
            XrayFan::housing(p, l.seats[static_cast<std::size_t>(i)],
                             key.highlights[static_cast<std::size_t>(i)], t.palette());
        }
    });
    const QRect& a = s.heated;
    const auto nearParts = [&](int x, int y) {
        for (int v = std::max(0, y - heatedAreaMargin);
             v <= std::min(pixels.height() - 1, y + heatedAreaMargin); ++v) {
            for (int u = std::max(0, x - heatedAreaMargin);
                 u <= std::min(pixels.width() - 1, x + heatedAreaMargin); ++u) {
                if (parts[index(u, v)] != 0) {
                    return true;
                }
            }
        }
        return false;
    };
    // Where the housings come near the parts they are drawn over them again, within that box alone; the
    // rest of their pixels are kept.
    QRect near;
    for (int y = a.top(); y <= a.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(housings.constScanLine(y));
        for (int x = a.left(); x <= a.right(); ++x) {
            if (qAlpha(line[x]) != 0 && nearParts(x, y)) {
                near |= QRect(x, y, 1, 1);
            }
        }
    }
    s.housingClip =
        near.isEmpty()
            ? QRect()
            : near.adjusted(-heatedAreaMargin, -heatedAreaMargin, heatedAreaMargin, heatedAreaMargin) & a;
    std::vector<QRect> rows;
    for (int y = a.top(); y <= a.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(housings.constScanLine(y));
        int start = -1;
        for (int x = a.left(); x <= a.right() + 1; ++x) {
            const bool kept = x <= a.right() && qAlpha(line[x]) != 0 && !s.housingClip.contains(x, y);
            if (kept && start < 0) {
                start = x;
            } else if (!kept && start >= 0) {
                rows.emplace_back(start, y, x - start, 1);
                start = -1;
            }
        }
    }
    s.housingRows = std::move(rows);
    return s.heated;
}

QRect ChassisXrayView::changedTextRows(const StillLayers& s, const XrayRecording& next, QSize pixels,
                                       double dpr) {
    const XrayRecording& last = s.frontRecording;
    if (next.commands() != last.commands() || next.texts().size() != last.texts().size()) {
        return {};
    }
    QRectF changed;
    for (std::size_t i = 0; i < next.texts().size(); ++i) {
        if (next.texts()[i].request != last.texts()[i].request) {
            changed |= last.texts()[i].bounds() | next.texts()[i].bounds();
        }
    }
    if (changed.isEmpty()) {
        return {};
    }
    const QRect area =
        QRectF(changed.x() * dpr, changed.y() * dpr, changed.width() * dpr, changed.height() * dpr)
            .toAlignedRect()
            .adjusted(-textMargin, -textMargin, textMargin, textMargin) &
        QRect(QPoint(0, 0), pixels);
    if (area.isEmpty()) {
        return {};
    }
    // Whole bands of the labels' layer, as its parts are cut.
    const int top = area.top() / inkBandRows * inkBandRows;
    const int bottom = std::min(pixels.height(), (area.bottom() / inkBandRows + 1) * inkBandRows) - 1;
    return {area.left(), top, area.width(), bottom - top + 1};
}

void ChassisXrayView::takeBackPatch(StillLayers& s) {
    const QRect r = s.backPatch;
    if (r.isEmpty()) {
        return;
    }
    const QImage& from = *s.scratch;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        std::memcpy(s.back.scanLine(y) + (static_cast<std::ptrdiff_t>(r.left()) * 4),
                    from.constScanLine(y) + (static_cast<std::ptrdiff_t>(r.left()) * 4),
                    static_cast<std::size_t>(r.width()) * 4);
    }
    s.backPatch = QRect();
}

void ChassisXrayView::renderStills() {
    // The drawing under way read the same glow store; what it drew is out of date once this one is done.
    settleStills();
    dropStillRequests();
    QRect backMoved;
    drawStills(stills_, stillInputs(), backMoved);
    takeBackPatch(stills_);
    belowStale_ |= backMoved;
}

QRect ChassisXrayView::drawStills(StillLayers& s, const StillInputs& in, QRect& backMoved) {
    const double dpr = in.dpr;
    const QSize pixels(std::max(1, saturatingInt(in.size.width() * dpr, Rounding::up)),
                       std::max(1, saturatingInt(in.size.height() * dpr, Rounding::up)));
    const ChassisLayout& l = in.layout;
    const ChassisRenderer& renderer = *in.renderer;
    XrayTelemetry t = in.telemetry;
    t.glows = s.glows.get();
    const XrayInk& ink = t.palette();
    if (ChassisXrayRules::stillKey(t, ChassisXrayRules::heatTemperatureStep) != s.backKey) {
        s.backDirty = true;
    }
    if (ChassisXrayRules::stillKey(t) != s.frontKey) {
        s.frontDirty = true;
    }
    QRect changed; // device pixels
    auto prepare = [&](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setRenderHint(QPainter::TextAntialiasing, true);
        p.setClipRect(QRectF(QPointF(0, 0), QSizeF(in.size)));
        applyZoom(p, in.size, l.width, in.zoom, in.anchor);
    };
    // What a drawing paints, as its recorded commands: a layer whose recording is what it was paints the
    // same pixels, and is not drawn again (a new step of the temperature that changes no printed figure,
    // a case that does not follow the heat).
    auto record = [&](XrayRecording& picture, const std::function<void(QPainter&)>& draw) {
        QPainter p(&picture);
        prepare(p);
        draw(p);
    };
    auto recorded = [&](const std::function<void(QPainter&)>& draw) {
        XrayRecording picture;
        record(picture, draw);
        return picture.bytes();
    };
    // A layer is drawn into a new picture (over a copy of `base`, if given) on one pooled thread: Qt would
    // split its large fills over the pool from the main thread. Its pages are its own, so that what the
    // pooled threads drew goes back to the system with the picture.
    auto draw = [&](const std::function<void(QPainter&)>& paint, const QImage* base) {
        QImage next =
            base != nullptr ? pictureCopy(*base) : clearPicture(pixels, QImage::Format_ARGB32_Premultiplied);
        next.setDevicePixelRatio(dpr);
        drawOnPooledThread(next, QFont(), [&](QPainter& p) {
            prepare(p);
            paint(p);
        });
        return next;
    };
    const bool resized = s.back.size() != pixels || s.back.devicePixelRatio() != dpr;
    if (s.backDirty || resized) {
        // The case and what lies in it apart: the case mostly stays as it is while the parts follow the heat.
        const auto chassis = [&](QPainter& p) { renderer.drawChassis(p, l, t); };
        // A new reading alone leaves a case that does not follow the heat as it is, unrecorded.
        ChassisXrayRules::StillKey caseKey =
            ChassisXrayRules::stillKey(t, ChassisXrayRules::heatTemperatureStep);
        if (!renderer.caseFollowsHeat()) {
            caseKey.temperatureStep = 0;
        }
        bool caseDrawn = false;
        if (resized || s.chassis.size() != pixels || s.caseDirty || caseKey != s.caseKey) {
            QByteArray casePlan = recorded(chassis);
            ++s.redraws.caseChecks;
            if (resized || s.chassis.size() != pixels || casePlan != s.casePlan) {
                s.chassis = draw(chassis, nullptr);
                s.casePlan = std::move(casePlan);
                ++s.redraws.chassis;
                caseDrawn = true;
            }
            s.caseKey = caseKey;
            s.caseDirty = false;
        }
        const auto drawHousings = [&](QPainter& p) {
            for (int i : l.seatsBackToFront()) {
                XrayFan::housing(p, l.seats[static_cast<std::size_t>(i)],
                                 ChassisXrayRules::housingHighlight(i, in.focused, in.hovered), ink);
            }
        };
        const auto furniture = [&](QPainter& p) {
            renderer.drawFurniture(p, l, t);
            drawHousings(p);
        };
        ChassisXrayRules::StillKey key = ChassisXrayRules::stillKey(t, ChassisXrayRules::heatTemperatureStep);
        ChassisXrayRules::StillKey lastKey = s.backKey;
        lastKey.temperatureStep = key.temperatureStep;
        // A new reading alone changes the parts that follow the heat and nothing else: they are drawn again
        // over the case within the area they can paint, in place, and compared there alone.
        const QRect area = !resized && !caseDrawn && !s.backWhole && lastKey == key && s.back.size() == pixels
                               ? heatedArea(s, in, pixels)
                               : QRect();
        if (!area.isEmpty()) {
            // Drawn over the case on a picture of the layer's size kept for this, and compared with the
            // back layer there: the back layer is copied into only where the parts' pixels changed (by the
            // caller, so a drawing on the pool copies no whole layer the view still shows).
            QImage& scratch = *s.scratch;
            if (scratch.size() != pixels) {
                // Only the heated area's rows are ever drawn on: the rest of the picture takes no memory.
                scratch = clearPicture(pixels, QImage::Format_ARGB32_Premultiplied);
            }
            scratch.setDevicePixelRatio(dpr);
            for (int y = area.top(); y <= area.bottom(); ++y) {
                std::memcpy(scratch.scanLine(y) + (static_cast<std::ptrdiff_t>(area.left()) * 4),
                            s.chassis.constScanLine(y) + (static_cast<std::ptrdiff_t>(area.left()) * 4),
                            static_cast<std::size_t>(area.width()) * 4);
            }
            drawOnPooledThread(scratch, QFont(), [&](QPainter& p) {
                p.setRenderHint(QPainter::Antialiasing, true);
                p.setRenderHint(QPainter::TextAntialiasing, true);
                p.setClipRect(
                    QRectF(area.x() / dpr, area.y() / dpr, area.width() / dpr, area.height() / dpr));
                applyZoom(p, in.size, l.width, in.zoom, in.anchor);
                renderer.drawFurniture(p, l, t);
            });
            if (!s.housingClip.isEmpty()) {
                const QRect& c = s.housingClip;
                const bool glowing = std::any_of(s.heatedFor.highlights.begin(), s.heatedFor.highlights.end(),
                                                 [](double highlight) { return highlight > 0; });
                // Drawn on a picture of the box's size over the scratch's pixels: Qt's rasterizer walks a
                // shape's outline over the whole device whatever the clip, and the housings' outlines are
                // most of their cost. A glow is blurred from what its picture holds, so a glowing housing is
                // drawn on the whole layer under a clip.
                QImage near =
                    glowing ? QImage()
                            : QImage(scratch.scanLine(c.top()) + (static_cast<std::ptrdiff_t>(c.left()) * 4),
                                     c.width(), c.height(), scratch.bytesPerLine(), scratch.format());
                near.setDevicePixelRatio(dpr);
                drawOnPooledThread(glowing ? scratch : near, QFont(), [&](QPainter& p) {
                    p.setRenderHint(QPainter::Antialiasing, true);
                    if (glowing) {
                        p.setClipRect(QRectF(c.x() / dpr, c.y() / dpr, c.width() / dpr, c.height() / dpr));
                    } else {
                        p.translate(-c.x() / dpr, -c.y() / dpr);
                    }
                    applyZoom(p, in.size, l.width, in.zoom, in.anchor);
                    drawHousings(p);
                });
            }
            // The housings as the back layer shows them, where the parts paint nowhere near them.
            for (const QRect& row : s.housingRows) {
                std::memcpy(scratch.scanLine(row.top()) + (static_cast<std::ptrdiff_t>(row.left()) * 4),
                            s.back.constScanLine(row.top()) + (static_cast<std::ptrdiff_t>(row.left()) * 4),
                            static_cast<std::size_t>(row.width()) * 4);
            }
            // The area as shown and as drawn now, read in place.
            const auto within = [&](const QImage& image) {
                return QImage(image.constBits() +
                                  (static_cast<std::ptrdiff_t>(area.top()) * image.bytesPerLine()) +
                                  (static_cast<std::ptrdiff_t>(area.left()) * 4),
                              area.width(), area.height(), image.bytesPerLine(), image.format());
            };
            const QImage after = within(scratch);
            const QRect inPatch = changedPixels(within(s.back), after);
            const QRect moved = inPatch.translated(area.topLeft());
            s.backPatch = moved;
            changed |= moved;
            backMoved |= coveringPoints(moved, dpr);
            ++s.redraws.heatedOnly;
        } else {
            QImage next = draw(furniture, &s.chassis);
            const QRect moved = changedPixels(s.back, next);
            changed |= moved;
            backMoved |= coveringPoints(moved, dpr);
            s.back = std::move(next);
            s.backWhole = false;
        }
        s.backKey = key;
        s.backDirty = false;
        ++s.redraws.back;
    }
    const bool frontResized = s.frontSize != pixels || s.frontScale != dpr;
    if (s.frontDirty || frontResized) {
        const auto labels = [&](QPainter& p) {
            renderer.drawLabels(p, l, t);
            ChassisXrayRules::drawHubCaps(p, l, ink);
        };
        XrayRecording recording;
        record(recording, labels);
        QByteArray plan = recording.bytes();
        if (frontResized || plan != s.frontPlan) {
            // Where a part is not found again as it was, in the same place, the labels changed.
            auto unmatched = [](const std::vector<StillPiece>& from, const std::vector<StillPiece>& in) {
                QRect rect;
                for (const StillPiece& piece : from) {
                    const bool kept = std::any_of(in.begin(), in.end(), [&](const StillPiece& other) {
                        return other.rect == piece.rect && other.image == piece.image;
                    });
                    if (!kept) {
                        rect |= piece.rect;
                    }
                }
                return rect;
            };
            // New figures alone are drawn again within the rows of bands where they print, over the parts
            // that were there; everything else as a whole.
            const QRect rows =
                frontResized || s.frontWhole ? QRect() : changedTextRows(s, recording, pixels, dpr);
            std::vector<StillPiece> pieces;
            if (!rows.isEmpty()) {
                QImage band(pixels.width(), rows.height(), QImage::Format_ARGB32_Premultiplied);
                band.setDevicePixelRatio(dpr);
                band.fill(Qt::transparent);
                std::vector<StillPiece> before;
                for (StillPiece& piece : s.front) {
                    if (piece.rect.top() >= rows.top() && piece.rect.bottom() <= rows.bottom()) {
                        const QRect at = piece.rect.translated(0, -rows.top());
                        for (int y = 0; y < at.height(); ++y) {
                            std::memcpy(
                                band.scanLine(at.top() + y) + (static_cast<std::ptrdiff_t>(at.left()) * 4),
                                piece.image.constScanLine(y), static_cast<std::size_t>(at.width()) * 4);
                        }
                        before.push_back(std::move(piece));
                    } else {
                        pieces.push_back(std::move(piece));
                    }
                }
                for (int y = 0; y < rows.height(); ++y) {
                    std::memset(band.scanLine(y) + (static_cast<std::ptrdiff_t>(rows.left()) * 4), 0,
                                static_cast<std::size_t>(rows.width()) * 4);
                }
                drawOnPooledThread(band, QFont(), [&](QPainter& p) {
                    p.setRenderHint(QPainter::Antialiasing, true);
                    p.setRenderHint(QPainter::TextAntialiasing, true);
                    p.translate(0, -rows.top() / dpr);
                    p.setClipRect(
                        QRectF(rows.x() / dpr, rows.y() / dpr, rows.width() / dpr, rows.height() / dpr));
                    applyZoom(p, in.size, l.width, in.zoom, in.anchor);
                    labels(p);
                });
                std::vector<StillPiece> after;
                for (const QRect& r : paintedBands(band, inkBandRows)) {
                    after.push_back({r.translated(0, rows.top()), band.copy(r)});
                }
                changed |= unmatched(after, before) | unmatched(before, after);
                std::move(after.begin(), after.end(), std::back_inserter(pieces));
                ++s.redraws.figuresOnly;
            } else {
                // Only the parts that hold anything are kept: a few labels, not a view of clear pixels.
                const QImage whole = draw(labels, nullptr);
                for (const QRect& r : paintedBands(whole, inkBandRows)) {
                    pieces.push_back({r, whole.copy(r)});
                }
                changed |= frontResized ? QRect(QPoint(0, 0), pixels)
                                        : unmatched(pieces, s.front) | unmatched(s.front, pieces);
                s.frontWhole = false;
            }
            s.front = std::move(pieces);
            s.frontSize = pixels;
            s.frontScale = dpr;
            s.frontPlan = std::move(plan);
            s.frontRecording = std::move(recording);
            ++s.redraws.front;
        }
        s.frontKey = ChassisXrayRules::stillKey(t);
        s.frontDirty = false;
    }
    return coveringPoints(changed, dpr);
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

bool ChassisXrayView::blendPlates(QImage& image, QRect area) const {
    if (!takesOver(image)) {
        return false;
    }
    // As a painter on `image` moved to `area` would draw them: it starts with the application's font and
    // antialiased text.
    const QTransform device = areaDevice(image, area);
    const QFont font;
    const ChassisLayout l = layout();
    const XrayTelemetry t = telemetry();
    // Each plate's picture first: nothing is written unless all of them can be blended.
    const bool ready =
        eachPlate(l, area, [&](int k, const ChassisLayout::Seat& seat, QPointF centre, double scale) {
            SeatPlatePicture& plate = plates_[static_cast<std::size_t>(k)];
            return plate.prepare(device, font, QPainter::TextAntialiasing, centre, seat, scale,
                                 QString::fromStdString(t.label(k)), t.rpm(k), t.palette());
        });
    if (!ready) {
        return false;
    }
    eachPlate(l, area, [&](int k, const ChassisLayout::Seat& /*seat*/, QPointF /*centre*/, double /*scale*/) {
        plates_[static_cast<std::size_t>(k)].blendOnto(image);
        return true;
    });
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
    checkAirWindow(true); // the next frame composes the new underlay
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

const QImage& ChassisXrayView::composedAir(QRect area) {
    const double dpr = devicePixelRatioF();
    const QSize pixels = (QSizeF(area.size()) * dpr).toSize();
    if (airComposed_.size() != pixels) {
        airComposed_ = QImage(pixels, QImage::Format_RGB32);
    }
    composeAir(airComposed_, area);
    return airComposed_;
}

void ChassisXrayView::composeAir(QImage& image, QRect area, bool airDone, bool labelsDone, QRect redo,
                                 bool overDone) {
    if (image.isNull()) {
        return;
    }
    image.setDevicePixelRatio(devicePixelRatioF());
    if (stills_.backDirty || stills_.frontDirty || stills_.back.isNull()) {
        renderStills();
    }
    // Over a frame composed with all but the plates, the plates alone: their pictures blended one pass a
    // row, without a painter.
    const auto childrenDone = [&] {
        return std::all_of(children().begin(), children().end(), [&](QObject* child) {
            auto* w = qobject_cast<QWidget*>(child);
            return w == nullptr || !drawsOverAir(w) || (overDone && dynamic_cast<XrayOverlay*>(w) != nullptr);
        });
    };
    if (airDone && labelsDone && (redo & area).isEmpty() && childrenDone() && blendPlates(image, area)) {
        return;
    }
    // One painter for the view's paint and the children's pieces over it.
    QPainter p(&image);
    p.save();
    p.translate(-area.topLeft());
    if (airDone) {
        redo &= area;
        if (!redo.isEmpty()) {
            // Out of date there (a new heat colour below, new figures): composed again as it was composed
            // with the frame, in place.
            p.save();
            p.setCompositionMode(QPainter::CompositionMode_Source);
            drawInBands(p, below(), redo);
            p.setCompositionMode(QPainter::CompositionMode_SourceOver);
            drawInBands(p, airWorker_->frame(), redo);
            if (labelsDone) {
                drawPieces(p, stills_.front, redo, stills_.frontScale);
            }
            p.restore();
        }
        paintStack(p, layout(), telemetry(), area, false, false, !labelsDone); // the plates, the labels too
    } else {
        paintArea(p, area);
    }
    p.restore();
    // Then what the children draw over it (the frame's corners), as the window's repaint draws them; the
    // targets at rest and the card's overlay with no card draw nothing.
    for (QObject* child : children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (w == nullptr || !drawsOverAir(w)) {
            continue;
        }
        QRect over = w->geometry() & area;
        if (overDone && dynamic_cast<XrayOverlay*>(w) != nullptr) {
            over &= redo; // blended with the frame; composed again here only with what lies beneath
        }
        if (over.isEmpty()) {
            continue;
        }
        if (auto* overlay = dynamic_cast<XrayOverlay*>(w); overlay != nullptr && w->children().isEmpty()) {
            // The frame's corners: their few pieces straight onto the frame.
            p.save();
            p.translate(w->pos() - area.topLeft());
            p.setClipRect(over.translated(-w->pos()));
            overlay->paintOver(p, over.translated(-w->pos()));
            p.restore();
        } else {
            p.end();
            w->render(&image, over.topLeft() - area.topLeft(), QRegion(over.translated(-w->pos())),
                      QWidget::DrawChildren);
            p.begin(&image);
        }
    }
}

bool ChassisXrayView::drawsOverAir(const QWidget* child) const {
    return !child->isWindow() && !child->isHidden() && child != morph_->overlay() &&
           qobject_cast<const XrayFanTarget*>(child) == nullptr;
}

XrayStillOver ChassisXrayView::stillOver(QRect area) const {
    // The plates lie beneath the children but are added after the frame.
    const ChassisLayout l = layout();
    const XrayViewMap map = XrayViewMap::of(size(), l.width, flight().drawZoom, anchor_);
    std::vector<QRectF> plates;
    for (const auto& seat : l.seats) {
        plates.push_back(SeatReadoutPlate::reach(
            SeatReadoutPlate::frame(seat, map.scale, map.map(ChassisXrayRules::plateCentre(seat)))));
    }
    return stillOverAir(
        *this, area, [this](const QWidget* w) { return drawsOverAir(w); }, plates);
}

bool ChassisXrayView::airWindowFits() const {
    // The composed frame places the view's pixels by whole device pixels; under a flight, the inspection's
    // grey, a card or the GPU layer the widget paints.
    const double dpr = devicePixelRatioF();
    if (!air_->isActive() || snapshot_ || !underlay_ || gpu_ != nullptr || focused_ || morph_->shown() ||
        flight_->isFlying() || flight().flightScale != 1 || saturation_->value() < 1 ||
        dpr != std::floor(dpr) || !airWorker_->hasFrame()) {
        return false;
    }
    // The targets lie over the air: they must show nothing (what the other children draw is composed into
    // the frame, and the card's overlay draws nothing while no card is shown).
    for (const XrayFanTarget* target : targets_) {
        if (target != nullptr && !target->isHidden() && !target->paintsNothing()) {
            return false;
        }
    }
    // A frame drawn for another size, zoom or scheme is not composed as it comes.
    const ChassisLayout l = layout();
    return airWorker_->frameInputs().sameCanvas(airInputs(layers(), l, XrayInk::of(light_)));
}

bool ChassisXrayView::showAirOnWindow(QRect air) {
    if (airWindow_.window() == nullptr) {
        return false;
    }
    // Not composed for a window that would decline it (a sheet over the view).
    if (air.isEmpty() || !airWindowFits() || !airWindow_.viewSeen()) {
        checkAirWindow(true);
        return false;
    }
    ComposedAir composed = takeComposedAir(air);
    return airWindow_.show(air, std::move(composed.image), airComposed_, [&](QImage& image, bool withFrame) {
        if (!withFrame) {
            composeAir(image, air);
            ++airCompositions_.here;
            return;
        }
        composeAir(image, air, true, composed.labels, composed.redo, composed.over);
        ++(composed.redo.isEmpty() ? airCompositions_.pooled : airCompositions_.partlyRedone);
        airCompositions_.withCorners += composed.over ? 1 : 0;
    });
}

ChassisXrayView::ComposedAir ChassisXrayView::takeComposedAir(QRect air) {
    const std::shared_ptr<XrayAirComposition>& c = airWorker_->frameInputs().composition;
    if (c == nullptr) {
        return {};
    }
    ComposedAir composed{std::move(c->target), c->withLabels, QRect()};
    c->target = QImage(); // once: the window's memory is lent until the image goes
    std::vector<XrayPiece> labels = std::move(c->labels);
    c->labels.clear();
    XrayStillPieces over = std::move(c->over);
    c->over = {};
    if (!c->done || composed.image.isNull() || c->area != air || stills_.backDirty || stills_.frontDirty ||
        stills_.back.isNull()) {
        return {};
    }
    // The back layer changed since the frame was asked for (a new heat colour): composed again where it
    // changed, if the changes since are all still known.
    (void)below();
    for (quint64 v = c->belowVersion + 1; v <= belowVersion_; ++v) {
        const auto change = std::find_if(belowChanges_.begin(), belowChanges_.end(),
                                         [&](const BelowChange& b) { return b.version == v; });
        if (change == belowChanges_.end()) {
            return {};
        }
        composed.redo |= change->area;
    }
    // New figures on the labels since: composed again where the labels differ.
    if (composed.labels) {
        if (stills_.frontScale != devicePixelRatioF()) {
            return {};
        }
        composed.redo |= coveringPoints(unmatchedPieces(labels, stills_.front), stills_.frontScale);
    }
    // The corners blended there as they lie now, or the frame is composed here whole (they change only with
    // the colours, the size or a cross-fade).
    if (!over.isNull()) {
        const XrayStillOver now = stillOver(air);
        if (now.at != c->overAt || !(now.pieces == over)) {
            return {};
        }
        composed.over = true;
    }
    return composed;
}

void ChassisXrayView::composeWithFrame(ChassisAirInputs& in) {
    const bool window = !airWindow_.area().isEmpty();
    // A frame that would be dropped, a view the window would not show, stills not yet drawn: composed here.
    if (!window || airWorker_->isBusy() || !airWindowFits() || stills_.backDirty || stills_.frontDirty ||
        stills_.back.isNull()) {
        return;
    }
    const QRect area = ChassisAir::extent(in);
    if (area.isEmpty()) {
        return;
    }
    const QSize pixels = (QSizeF(area.size()) * in.dpr).toSize();
    auto c = std::make_shared<XrayAirComposition>();
    c->target = airWindow_.window()->lend(pixels);
    if (c->target.isNull()) {
        return; // the window's memory is all in use: composed here at the next tick
    }
    c->target.setDevicePixelRatio(in.dpr);
    c->below = below();
    c->area = area;
    c->belowVersion = belowVersion_;
    // The labels blended over the frame there too, where they are drawn at the frame's pixel ratio.
    if (stills_.frontScale == in.dpr) {
        c->labels = stills_.front;
        c->withLabels = true;
        // The corners over them too, when nothing else is drawn there in between.
        XrayStillOver over = stillOver(area);
        c->over = std::move(over.pieces);
        c->overAt = over.at;
    }
    in.composition = std::move(c);
}

void ChassisXrayView::setAirWindow(X11FrameWindow* window) {
    airWindow_.set(window, [this] {
        if (!airWindow_.area().isEmpty() && !showAirOnWindow(airWindow_.area())) {
            update();
        }
    });
}

void ChassisXrayView::updateBeside(QRect area) {
    airWindow_.updateBeside(area);
}

void ChassisXrayView::checkAirWindow(bool always) {
    if (airWindow_.area().isEmpty() || (!always && airWindowFits())) {
        return;
    }
    airWindow_.hide();
}

bool ChassisXrayView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn && qobject_cast<XrayFanTarget*>(watched) != nullptr) {
        checkAirWindow(); // a target's ring shows at once with the keyboard
    }
    return XraySchematic::eventFilter(watched, event);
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
        ++belowVersion_;
        belowChanges_[belowVersion_ % belowChanges_.size()] = {belowVersion_, area};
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
