#include "Norlo/GUI/Xray/InsideMacXray.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTransform>

#include "Norlo/AppCore/Settings/AppSettings.h"
#include "Norlo/GUI/Kit/Motion.h"
#include "Norlo/GUI/Kit/PlainButtons.h"
#include "Norlo/GUI/Xray/AnimatedAirflow.h"
#include "Norlo/GUI/Xray/FanInspectionCard.h"
#include "Norlo/GUI/Xray/FanInspectionChrome.h"
#include "Norlo/GUI/Xray/LaptopAir.h"
#include "Norlo/GUI/Xray/LaptopLanes.h"
#include "Norlo/GUI/Xray/SeatReadoutPlate.h"
#include "Norlo/GUI/Xray/XrayAirTimer.h"
#include "Norlo/GUI/Xray/XrayBands.h"
#include "Norlo/GUI/Xray/XrayCardMorph.h"
#include "Norlo/GUI/Xray/XrayFanTarget.h"
#include "Norlo/GUI/Xray/XrayFlight.h"
#include "Norlo/GUI/Xray/XrayLaneSprites.h"
#include "Norlo/GUI/Xray/XraySaturation.h"
#include "NorloCore/ChassisLayout.h"
#include "NorloCore/SaturatingInt.h"
#include "NorloCore/SensorNaming.h"

namespace norlo {

namespace {

constexpr double canvasWidth = LaptopDrawing::canvasWidth;
constexpr double canvasHeight = LaptopDrawing::canvasHeight;
constexpr int airInterval = 50; // ms: the air layer redraws at most 20 times a second
constexpr double focusedSaturation = 0.72;

ChassisLayout::Seat seatFor(int seat) {
    return {{LaptopDrawing::seatX(seat), LaptopDrawing::seatY},
            LaptopDrawing::seatRadius,
            seat != 0,
            ChassisLayout::SeatStyle::disc,
            1,
            0};
}

} // namespace

LaptopLayers LaptopLayers::of(bool snapshot, SheetModel::AirflowMode mode, bool reduceMotion, int fanCount) {
    using Mode = SheetModel::AirflowMode;
    const bool fans = fanCount > 0;
    LaptopLayers l;
    l.gpu = !snapshot && mode == Mode::advanced;
    l.air = mode == Mode::simple || snapshot || !fans;
    l.airRuns = l.air && !reduceMotion && mode != Mode::off && !snapshot;
    l.lanes = l.air && mode != Mode::off;
    l.movingBlades = l.air && mode == Mode::simple && fans && !reduceMotion;
    l.restingBlades = snapshot || mode == Mode::off || reduceMotion;
    return l;
}

InsideMacXray::InsideMacXray(SheetModel& model, AppSettings& settings, bool lightScheme, QWidget* parent)
    : XraySchematic(parent), model_(model), settings_(settings), light_(lightScheme),
      snapshot_(qEnvironmentVariableIsSet("NORLO_SNAPSHOT")) {
    setMouseTracking(true);
    time_.start();
    air_ = new XrayAirTimer(
        this, airInterval, [this] { return layers().airRuns; }, [this] { tick(); });
    airWorker_ = new LaptopAirWorker(this);
    airWorker_->setCollected(true); // taken at the next tick
    connect(airWorker_, &LaptopAirWorker::frameReady, this, [this] { airFrameReady(); });
    flight_ = new XrayFlight(this);
    saturation_ = new SpringAnimation(this, XrayFlight::response, XrayFlight::damping);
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
    morph.makeCard = [this](int fan) { return new FanInspectionCard(model_, fan, light_, this); };
    morph.plateFrame = [this](int seat) { return plateFrame(seat); };
    morph.plateScale = [this] { return unitScale() * flight_->state().flightScale; };
    morph.paintPlate = [this](QPainter& p, int seat, QPointF center, double scale) {
        paintPlate(p, seat, center, scale);
    };
    morph.chromeTitle = [this](int fan) {
        return QString::fromStdString(
            LaptopInspection::chromeTitle(static_cast<int>(model_.service().fans().size()), fan));
    };
    // The card and chrome come and go inside a spring like the flight's.
    morph_ = new XrayCardMorph(this, std::move(morph), light_);
    connect(morph_, &XrayCardMorph::moved, this, [this] {
        updateGpuHoles();
        update();
    });
    connect(saturation_, &SpringAnimation::valueChanged, this, [this] { update(); });
    for (int i = 0; i < 2; ++i) {
        auto* target = new XrayFanTarget(this);
        targets_[static_cast<std::size_t>(i)] = target;
        target->installEventFilter(this);
        connect(target, &QAbstractButton::clicked, this, [this, i] { inspect(i); });
        connect(target, &XrayFanTarget::pointerEntered, this, [this, i] {
            if (!focused_) {
                hovered_ = i;
                targets_[static_cast<std::size_t>(i)]->setHovered(true);
            }
        });
        connect(target, &XrayFanTarget::pointerLeft, this, [this, i] {
            targets_[static_cast<std::size_t>(i)]->setHovered(false);
            if (!focused_ && hovered_ == i) {
                hovered_.reset();
            }
        });
        // The housing's hover glow follows the target's eased hover (the still layers redraw the seats and
        // the heat's parts for each step, not the case).
        connect(target, &XrayFanTarget::hoverAmountChanged, this, [this] { update(); });
    }
    connect(&model_, &SheetModel::changed, this, [this] { modelChanged(); });
    connect(&settings_, &AppSettings::temperatureUnitChanged, this, [this] {
        stillDirty_ = true;
        update();
    });
    modelChanged();
}

InsideMacXray::~InsideMacXray() {
    // QWidget hides and deletes the children after this part of the object is gone; a spring settling or a
    // target's hover ending on the way out must not call back into it.
    for (QObject* child : children()) {
        disconnect(child, nullptr, this, nullptr);
    }
}

void InsideMacXray::setLightScheme(bool light) {
    light_ = light;
    stillDirty_ = true;
    morph_->setLightScheme(light);
    refreshGpu();
    update();
}

void InsideMacXray::setUnderlay(const Underlay& underlay) {
    const bool opaque = underlay.card.alpha() == 255 && underlay.chassis.alpha() == 255;
    if (opaque && underlay_ == underlay) {
        return;
    }
    if (opaque) {
        underlay_ = underlay;
    } else {
        underlay_.reset();
        below_ = QImage();
    }
    // Opaque, the view's air frames repaint neither the frame nor the screen's card behind it.
    setAttribute(Qt::WA_OpaquePaintEvent, opaque);
    update();
}

const QImage& InsideMacXray::below() {
    const QImage& still = still_.image();
    if (below_.size() != still.size() || below_.devicePixelRatio() != still.devicePixelRatio() ||
        belowUnderlay_ != underlay_) {
        if (below_.size() != still.size()) {
            below_ = QImage(still.size(), QImage::Format_ARGB32_Premultiplied);
        }
        below_.setDevicePixelRatio(still.devicePixelRatio());
        belowStale_ = rect();
    }
    const double dpr = still.devicePixelRatio();
    if (!belowStale_.isEmpty() && dpr != std::round(dpr)) {
        // Points that fall between device pixels: the whole picture, so that none is composed twice.
        belowStale_ = rect();
    }
    if (!belowStale_.isEmpty()) {
        // As the frame paints them beneath a transparent drawing; the underlay is opaque, so the picture is.
        // Only where the still layers changed: a new temperature redraws the heat's parts alone.
        QPainter q(&below_);
        for (const QRect& r : belowStale_& rect()) {
            fillInBands(q, QRectF(r), r, underlay_->card);
            fillInBands(q, underlay_->area, r, underlay_->chassis);
            drawInBands(q, still, r);
        }
        belowStale_ = QRegion();
        belowUnderlay_ = underlay_;
    }
    return below_;
}

int InsideMacXray::seatCount() const {
    return std::min(static_cast<int>(model_.service().fans().size()), 2);
}

LaptopLayers InsideMacXray::layers() const {
    return LaptopLayers::of(snapshot_, model_.airflowMode(), reduceMotion(),
                            static_cast<int>(model_.service().fans().size()));
}

std::vector<double> InsideMacXray::seatSpeeds(const std::vector<double>& displayRpms, double rpmMax,
                                              int fanCount) {
    const int n = std::clamp(fanCount, 0, 2);
    const double scale = std::max(rpmMax, 1.0);
    std::vector<double> out;
    for (int i = 0; i < n; ++i) {
        out.push_back(LaptopInspection::entry(displayRpms, i) / scale);
    }
    return out;
}

std::vector<double> InsideMacXray::seatSpeeds() const {
    return seatSpeeds(model_.fanDisplayRpms(), model_.grid().rpmMax,
                      static_cast<int>(model_.service().fans().size()));
}

std::pair<double, double> InsideMacXray::motionSpeeds(const std::vector<double>& displayRpms) {
    const double left = displayRpms.empty() ? 0 : displayRpms[0];
    const double right = displayRpms.size() >= 2 ? displayRpms[1] : left;
    return {left, right};
}

LaptopScene InsideMacXray::scene() const {
    LaptopScene s;
    s.fanCount = static_cast<int>(model_.service().fans().size());
    s.temperature = model_.displayTemp();
    s.unit = settings_.temperatureUnit();
    s.ink = &XrayInk::of(light_);
    for (std::size_t i = 0; i < targets_.size(); ++i) {
        s.hover[i] = targets_[i]->hoverAmount();
    }
    s.focused = focused_;
    return s;
}

const ZoomFlight& InsideMacXray::flight() const {
    return flight_->state();
}

std::optional<int> InsideMacXray::shownCard() const {
    return morph_->shown();
}

SpringAnimation& InsideMacXray::presenceAnimation() const {
    return morph_->presenceAnimation();
}

double InsideMacXray::chromeOpacity() const {
    return morph_->chromeOpacity();
}

double InsideMacXray::chromeScale() const {
    return morph_->chromeScale();
}

FanInspectionCard* InsideMacXray::card() const {
    return morph_->card();
}

XrayFanTarget* InsideMacXray::target(int seat) const {
    return seat >= 0 && seat < 2 ? targets_[static_cast<std::size_t>(seat)] : nullptr;
}

double InsideMacXray::unitScale() const {
    return width() / canvasWidth * flight().drawZoom;
}

QPointF InsideMacXray::toView(QPointF canvas) const {
    const double z = flight().drawZoom;
    const double s = unitScale();
    return {canvas.x() * s + anchor_.x() * width() * (1 - z),
            canvas.y() * s + anchor_.y() * height() * (1 - z)};
}

void InsideMacXray::modelChanged() {
    // An inspection of a fan the service no longer reports ends.
    const int fans = static_cast<int>(model_.service().fans().size());
    if (focused_ && *focused_ >= std::min(fans, 2)) {
        endInspection();
    }
    morph_->refresh();
    // The still layers are redrawn only when what they show changes (see paintEvent): the model
    // announces every step of the fans' display speeds, which only the plates and the air read. Of the
    // view, only what changed is drawn again: all of it when the layers shown change, where the still
    // layers change (the heat's parts for a new temperature), and the plates whose speed changed.
    placeOverlays();
    updateTimer();
    if (!air_->isActive()) {
        dropLanePictures();
    }
    refreshGpu();
    const LaptopLayers shown = layers();
    const bool whole = shown != shownLayers_;
    shownLayers_ = shown;
    std::vector<QString> readings;
    for (int i = 0; i < seatCount(); ++i) {
        readings.push_back(SeatReadoutPlate::speedText(LaptopInspection::entry(model_.fanDisplayRpms(), i)));
    }
    if (whole || readings.size() != shownReadings_.size()) {
        update();
    } else {
        // A new temperature changes the heat's parts alone, or only their figures: each is repainted on
        // its own, where a rectangle around them all copied and sent several times their pixels.
        for (const QRect& r : still_.changes(stillCanvas(), scene(), shown.restingBlades)) {
            update(r);
        }
        for (std::size_t i = 0; i < readings.size(); ++i) {
            if (readings[i] != shownReadings_[i]) {
                update(plateFrame(static_cast<int>(i)).toAlignedRect().adjusted(-2, -2, 2, 2));
            }
        }
    }
    shownReadings_ = std::move(readings);
}

void InsideMacXray::updateTimer() {
    air_->refresh();
}

bool InsideMacXray::isAirRunning() const {
    return air_->isActive();
}

void InsideMacXray::tick() {
    const auto [left, right] = motionSpeeds(model_.fanDisplayRpms());
    const double now = static_cast<double>(time_.elapsed()) / 1000.0;
    motion_ = clock_.sample(now, left, right, model_.grid().rpmMax, !model_.service().fans().empty(),
                            !reduceMotion());
    updateTimer();
    if (air_->isActive()) {
        restingAir_ = QImage(); // the frames stand in for it
        restingAirInputs_.reset();
        // The frame is drawn off the main thread and shown at the next tick; while it is still being drawn
        // the next one is dropped (the clock keeps time).
        airWorker_->collect();
        LaptopAirInputs in = airInputs(layers());
        addLanes(in);
        // Frames are drawn one at a time, so only the frame under way touches the pictures.
        if (sprites_ == nullptr) {
            sprites_ = std::make_shared<XrayLaneSprites>();
            canvases_ = std::make_shared<XrayCanvasPool>();
        }
        in.sprites = sprites_;
        in.canvases = canvases_;
        airWorker_->request(std::move(in));
        return;
    }
    dropLanePictures(); // the air stands still: the pictures' memory back
    update();
}

void InsideMacXray::addLanes(LaptopAirInputs& in) {
    if (!in.lanes || in.fanCount <= 0) {
        return;
    }
    // A seat's lanes and shading follow the fans and the scheme alone, and only the phases the motion: the
    // lanes are made once, not for each of the air's 20 frames a second.
    const int fans = std::min(in.fanCount, 2);
    if (lanesKey_ == 0 || lanesFans_ != fans || lanesLight_ != in.light) {
        lanes_ = LaptopLanes::groups(fans, in.motion, XrayInk::of(in.light));
        lanesKey_ = XrayLaneSprites::newLanesKey();
        lanesFans_ = fans;
        lanesLight_ = in.light;
    }
    in.groups = lanes_;
    in.lanesKey = lanesKey_;
    in.groups[0].phase = in.motion.left;
    if (in.groups.size() > 1) {
        in.groups[1].phase = in.motion.right;
    }
}

void InsideMacXray::airFrameReady() {
    if (!air_->isActive()) {
        dropLanePictures(); // a frame that was under way as the air stopped
        return;
    }
    const QRect air = LaptopAir::extent(airWorker_->frameInputs());
    const QRect last = shownAir_;
    shownAir_ = air;
    // Only where the last frame and this one paint; all of it while a flight scales the stack, or before a
    // frame was shown.
    if (flight().flightScale != 1 || last.isEmpty()) {
        update();
    } else {
        update(air | last);
    }
}

void InsideMacXray::dropLanePictures() {
    sprites_.reset();
    canvases_.reset();
    shownAir_ = QRect();
    // The last frame's inputs share them too.
    airWorker_->forget();
}

void InsideMacXray::hideEvent(QHideEvent* event) {
    XraySchematic::hideEvent(event);
    dropLanePictures(); // their memory back while the view is away
    below_ = QImage();
    restingAir_ = QImage();
    restingAirInputs_.reset();
    still_.dropParts();
}

LaptopAirInputs InsideMacXray::airInputs(const LaptopLayers& l) const {
    LaptopAirInputs in;
    in.size = size();
    in.dpr = devicePixelRatioF();
    in.zoom = flight().drawZoom;
    in.anchor = anchor_;
    in.fanCount = static_cast<int>(model_.service().fans().size());
    in.motion = motion_;
    in.lanes = l.lanes;
    in.blades = l.movingBlades;
    in.light = light_;
    return in;
}

void InsideMacXray::showEvent(QShowEvent* event) {
    XraySchematic::showEvent(event);
    if (window() != watchedWindow_) {
        if (watchedWindow_ != nullptr) {
            watchedWindow_->removeEventFilter(this);
        }
        watchedWindow_ = window();
        watchedWindow_->installEventFilter(this);
    }
    updateTimer();
}

bool InsideMacXray::eventFilter(QObject* watched, QEvent* event) {
    if (watched == watchedWindow_ && (event->type() == QEvent::WindowStateChange ||
                                      event->type() == QEvent::Show || event->type() == QEvent::Hide)) {
        updateTimer();
    }
    return XraySchematic::eventFilter(watched, event);
}

void InsideMacXray::resizeEvent(QResizeEvent* event) {
    XraySchematic::resizeEvent(event);
    stillDirty_ = true;
    placeOverlays();
    if (gpu_ != nullptr) {
        gpu_->setGeometry(rect());
    }
}

void InsideMacXray::placeOverlays() {
    const int n = seatCount();
    const double s = unitScale();
    for (int i = 0; i < 2; ++i) {
        auto* t = targets_[static_cast<std::size_t>(i)];
        const bool shown = i < n;
        t->setVisible(shown);
        if (!shown) {
            continue;
        }
        const QPointF c = toView(LaptopDrawing::seatCenter(i));
        const double side = 2 * LaptopDrawing::seatRadius * s;
        // The targets belong to the drawing: a flight scales them about the anchor with it, so a hover
        // ring never shows at the resting place while the drawing is still scaled.
        QRectF place(c.x() - side / 2, c.y() - side / 2, side, side);
        if (flight().flightScale != 1) {
            place = CardMorphRules::scaledAbout(place, QPointF(anchor_.x() * width(), anchor_.y() * height()),
                                                flight().flightScale);
        }
        t->setGeometry(place.toAlignedRect());
        // While a fan is inspected the whole view takes the click that ends it, over the targets too: a
        // disabled target would still swallow the clicks on the enlarged fan.
        t->setEnabled(!focused_);
        t->setAttribute(Qt::WA_TransparentForMouseEvents, focused_.has_value());
        const auto fans = model_.service().fans();
        // Set only when it changes: each setting is announced to the accessibility tree, and this runs at
        // each of the model's display steps.
        const QString name =
            QString::fromStdString(SensorNaming::display(fans[static_cast<std::size_t>(i)].name));
        if (t->accessibleName() != name) {
            t->setAccessibleName(name);
        }
    }
    if (FanInspectionCard* card = morph_->card()) {
        const int inset = 18;
        const int x = card->index() == 0 ? inset : width() - inset - card->width();
        card->move(x, height() - inset - card->height());
    }
    morph_->raise();
    updateGpuHoles();
}

void InsideMacXray::refreshGpu() {
    // The GPU layer exists only in the advanced mode outside snapshots; it lies over the drawing, the
    // plates and the targets, lets clicks through, and follows the zoom of a flight.
    const bool wanted = layers().gpu;
    if (!wanted) {
        delete gpu_;
        gpu_ = nullptr;
        return;
    }
    if (gpu_ == nullptr) {
        gpu_ = new AnimatedAirflow(this);
        gpu_->setGeometry(rect());
        gpu_->raise(); // above the plates and targets; it keeps clear of the overlays itself
    }
    const ZoomFlight& f = flight();
    gpu_->setInputs(LaptopLanes::flowField(seatCount()), seatSpeeds(), !reduceMotion(),
                    f.drawZoom * f.flightScale, {anchor_.x(), anchor_.y()}, f.hiRes ? 2.2 : 1, light_);
    // The layer is composed above every sibling: it leaves the chrome, the morph and the card clear.
    updateGpuHoles();
}

void InsideMacXray::inspect(int fan) {
    if (focused_ || fan < 0 || fan >= seatCount()) {
        return;
    }
    hovered_.reset();
    for (auto* t : targets_) {
        t->setHovered(false);
    }
    anchor_ = fan == 0 ? QPointF(0.252, 0.4) : QPointF(0.748, 0.4);
    travel(ZoomFlight::inspectionZoom, fan);
}

void InsideMacXray::endInspection() {
    if (!focused_) {
        return;
    }
    travel(1, std::nullopt);
}

void InsideMacXray::travel(double target, std::optional<int> focus) {
    // The keyboard goes to the card, so the card's controls and Escape work at once, however the fan was
    // opened (a click on a target leaves the focus where it was, outside the view perhaps). Taken before
    // the flight starts, which may already move the targets and the focus.
    QWidget* const had = QApplication::focusWidget();
    const bool byKeys = had != nullptr && isAncestorOf(had) && hasKeyboardFocus(had);
    if (flight_->fly(target)) {
        stillDirty_ = true;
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

void InsideMacXray::landed() {
    stillDirty_ = true;
    placeOverlays();
    refreshGpu();
    update();
}

void InsideMacXray::mousePressEvent(QMouseEvent* event) {
    // While a fan is inspected a click anywhere outside the card and the chrome flies back out.
    if (focused_ && event->button() == Qt::LeftButton && !chromeCovers(event->position())) {
        endInspection();
        event->accept();
        return;
    }
    XraySchematic::mousePressEvent(event);
}

LaptopStillLayers::Canvas InsideMacXray::stillCanvas() const {
    const double z = flight().drawZoom;
    return {size(), devicePixelRatioF(),
            QPointF((1 - z) * anchor_.x() * width(), (1 - z) * anchor_.y() * height()),
            width() / canvasWidth * z};
}

void InsideMacXray::renderStill() {
    const LaptopScene s = scene();
    const bool restingBlades = layers().restingBlades;
    for (const QRect& r : still_.render(stillCanvas(), s, restingBlades, font(), stillDirty_)) {
        belowStale_ |= r;
    }
    stillDirty_ = false;
}

bool InsideMacXray::chromeCovers(QPointF point) const {
    if (!focused_) {
        return false;
    }
    // The pill and the hint only: the empty stretch between them is backdrop like the rest.
    const auto [pill, hint] =
        FanInspectionChrome::parts(size(), QString::fromStdString(LaptopInspection::chromeTitle(
                                               static_cast<int>(model_.service().fans().size()), *focused_)));
    return pill.contains(point) || hint.contains(point);
}

void InsideMacXray::updateGpuHoles() {
    // The layer is composed above every sibling: it keeps clear of the chrome, the morph and the card.
    if (gpu_ != nullptr) {
        gpu_->setHoles(morph_->covered());
    }
}

bool InsideMacXray::inOwnPixels(const QPainter& p) const {
    const QTransform device = p.deviceTransform();
    const double dpr = devicePixelRatioF();
    return device.type() <= QTransform::TxScale && device.m11() == dpr && device.m22() == dpr;
}

void InsideMacXray::paintAir(QPainter& p, const LaptopLayers& l, const LaptopScene& s, QRect area) {
    p.setRenderHint(QPainter::Antialiasing, true);
    // While the air runs its frames come from the worker; a frame drawn for another size, zoom or
    // printing is not shown, and the air is drawn here instead. The air at rest is drawn once, as a frame.
    const LaptopAirInputs want = airInputs(l);
    if (air_->isActive() && airWorker_->hasFrame() && airWorker_->frameInputs().sameCanvas(want)) {
        drawInBands(p, airWorker_->frame(), area & LaptopAir::extent(airWorker_->frameInputs()));
    } else if (!air_->isActive() && (want.lanes || want.blades) && inOwnPixels(p)) {
        if (!restingAirInputs_ || !restingAirInputs_->sameCanvas(want) ||
            !(restingAirInputs_->motion == want.motion)) {
            restingAir_ = LaptopAir::render(want);
            restingAirInputs_ = std::make_shared<const LaptopAirInputs>(want);
        }
        drawInBands(p, restingAir_, area & LaptopAir::extent(want));
    } else {
        LaptopAir::paint(p, want);
    }
    paintPlates(p, s);
}

void InsideMacXray::paintPlates(QPainter& p, const LaptopScene& s) const {
    for (int i = 0; i < seatCount(); ++i) {
        if (morph_->shown() == i) {
            continue; // the overlay draws it while it morphs; the card stands in for it
        }
        plates_[static_cast<std::size_t>(i)].paint(
            p, toView(LaptopDrawing::seatCenter(i)), seatFor(i), unitScale(),
            QString::fromStdString(LaptopInspection::plateLabel(s.fanCount, i)),
            LaptopInspection::entry(model_.fanDisplayRpms(), i), s.palette());
    }
}

void InsideMacXray::paintPlate(QPainter& p, int seat, QPointF center, double scale) const {
    SeatReadoutPlate::paint(p, center, seatFor(seat), scale,
                            QString::fromStdString(LaptopInspection::plateLabel(
                                static_cast<int>(model_.service().fans().size()), seat)),
                            LaptopInspection::entry(model_.fanDisplayRpms(), seat), XrayInk::of(light_));
}

void InsideMacXray::paintEvent(QPaintEvent* event) {
    if (width() <= 0 || height() <= 0) {
        return;
    }
    if (stillOutOfDate()) {
        renderStill();
    }
    const LaptopLayers l = layers();
    const LaptopScene s = scene();
    const double dpr = devicePixelRatioF();

    // The X-ray stack: still layers, air, plates. While a fan is inspected, or during a flight, it is
    // composed offscreen first, to be desaturated and scaled as a whole.
    const double fs = flight().flightScale;
    const double saturation = saturation_->value();
    const bool whole = saturation < 1 || fs != 1;
    QImage stack;
    std::optional<QPainter> offscreen;
    QPainter p(this);
    QPainter* target = &p;
    // Only what the repaint asks for, the layers in bands that Qt blends on this thread; the whole stack
    // when a flight scales it.
    const bool scaled = fs != 1;
    const QRect area = scaled ? rect() : event->rect() & rect();
    // The picture holds the view's device pixels: a painter at another scale (a snapshot drawn larger)
    // fills and composes at its own.
    const bool ownPixels = inOwnPixels(p);
    if (underlay_ && !whole && ownPixels) {
        // The frame's fills and the still layers, copied from one picture.
        // Each of the repaint's rectangles under a clip of its own: a painter clipped to several takes Qt's
        // slower path for clipped spans.
        p.setCompositionMode(QPainter::CompositionMode_Source);
        for (const QRect& r : event->region() & rect()) {
            p.setClipRect(r);
            drawInBands(p, below(), r);
        }
        p.setClipping(false);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    } else if (underlay_) {
        // The frame's fills, as it paints them, beneath the drawing.
        fillInBands(p, QRectF(area), area, underlay_->card);
        fillInBands(p, underlay_->area, area, underlay_->chassis);
    }
    if (whole) {
        stack = still_.image().copy();
        stack.setDevicePixelRatio(dpr);
        offscreen.emplace(&stack);
        target = &*offscreen;
    } else if (!underlay_ || !ownPixels) {
        drawInBands(p, still_.image(), area);
    }
    paintAir(*target, l, s, area);
    if (whole) {
        offscreen->end();
        desaturate(stack, saturation, devicePixels(area, dpr));
        if (!scaled) {
            drawInBands(p, stack, area);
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
    }
}

double InsideMacXray::inspectionPresence() const {
    return morph_->presence();
}

QRectF InsideMacXray::plateFrame(int seat) const {
    const QRectF f =
        SeatReadoutPlate::frame(seatFor(seat), unitScale(), toView(LaptopDrawing::seatCenter(seat)));
    // The flight scales the whole drawing about the anchor, the plates with it.
    return CardMorphRules::scaledAbout(f, QPointF(anchor_.x() * width(), anchor_.y() * height()),
                                       flight().flightScale);
}

QRectF InsideMacXray::morphFrame() const {
    return morph_->frame();
}

bool InsideMacXray::stillOutOfDate() const {
    return stillDirty_ || !still_.upToDate(stillCanvas(), scene(), layers().restingBlades);
}

} // namespace norlo
