#include "Norlo/GUI/Xray/InsideMacXray.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include <QEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include "Norlo/AppCore/Settings/AppSettings.h"
#include "Norlo/GUI/Kit/Fonts.h"
#include "Norlo/GUI/Kit/Motion.h"
#include "Norlo/GUI/Kit/Shapes.h"
#include "Norlo/GUI/Xray/AnimatedAirflow.h"
#include "Norlo/GUI/Xray/FanInspectionCard.h"
#include "Norlo/GUI/Xray/LaptopAir.h"
#include "Norlo/GUI/Xray/LaptopLanes.h"
#include "Norlo/GUI/Xray/SeatReadoutPlate.h"
#include "Norlo/GUI/Xray/XrayFanTarget.h"
#include "Norlo/GUI/Xray/XraySaturation.h"
#include "NorloCore/ChassisLayout.h"
#include "NorloCore/Localization.h"
#include "NorloCore/SaturatingInt.h"
#include "NorloCore/SensorNaming.h"

namespace norlo {

namespace {

constexpr double canvasWidth = 1000;
constexpr double canvasHeight = LaptopDrawing::canvasHeight;
constexpr int airInterval = 50; // ms: the air layer redraws at most 20 times a second
constexpr double focusedSaturation = 0.72;

// A layer over the drawing and the GPU air that paints the inspection chrome and the card's morph;
// clicks pass through it.
class PaintedOverlay : public QWidget {
public:
    PaintedOverlay(QWidget* parent, std::function<void(QPainter&)> paint)
        : QWidget(parent), paint_(std::move(paint)) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        paint_(p);
    }

private:
    std::function<void(QPainter&)> paint_;
};

QRectF lerp(const QRectF& a, const QRectF& b, double t) {
    auto mix = [t](double x, double y) { return x + (y - x) * t; };
    return {mix(a.left(), b.left()), mix(a.top(), b.top()), mix(a.width(), b.width()),
            mix(a.height(), b.height())};
}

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
    airTimer_.setInterval(airInterval);
    connect(&airTimer_, &QTimer::timeout, this, [this] { tick(); });
    airWorker_ = new LaptopAirWorker(this);
    connect(airWorker_, &LaptopAirWorker::frameReady, this, qOverload<>(&QWidget::update));
    flightSpring_ = new SpringAnimation(this, 0.52, 1.0);
    saturation_ = new SpringAnimation(this, 0.52, 1.0);
    saturation_->jumpTo(1);
    flightSpring_->jumpTo(1);
    // The card and chrome come and go inside the flight's own spring.
    presence_ = new SpringAnimation(this, 0.52, 1.0);
    connect(presence_, &SpringAnimation::valueChanged, this, [this] { presenceMoved(); });
    overlay_ = new PaintedOverlay(this, [this](QPainter& p) { paintOverlay(p); });
    connect(flightSpring_, &SpringAnimation::valueChanged, this, [this](double v) {
        if (!flying_) {
            return;
        }
        flight_.flightScale = v;
        if (gpu_ != nullptr) {
            refreshGpu();
        }
        if (flightSpring_->isSettled()) {
            flying_ = false;
            landFlight(landingGeneration_, landingTarget_);
        }
        update();
    });
    connect(saturation_, &SpringAnimation::valueChanged, this, [this] { update(); });
    for (int i = 0; i < 2; ++i) {
        auto* target = new XrayFanTarget(this);
        targets_[static_cast<std::size_t>(i)] = target;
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
        // The housing's hover glow follows the target's eased hover.
        connect(target, &XrayFanTarget::hoverAmountChanged, this, [this] {
            stillDirty_ = true;
            update();
        });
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
    if (card_ != nullptr) {
        card_->setLightScheme(light);
        snapCard();
    }
    refreshGpu();
    update();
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

XrayFanTarget* InsideMacXray::target(int seat) const {
    return seat >= 0 && seat < 2 ? targets_[static_cast<std::size_t>(seat)] : nullptr;
}

double InsideMacXray::unitScale() const {
    return width() / canvasWidth * flight_.drawZoom;
}

QPointF InsideMacXray::toView(QPointF canvas) const {
    const double z = flight_.drawZoom;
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
    if (card_ != nullptr) {
        card_->refresh();
        if (!card_->isVisible()) {
            snapCard();
        }
    }
    // The still layers are redrawn only when what they show changes (see paintEvent): the model
    // announces every step of the fans' display speeds, which only the plates and the air read.
    placeOverlays();
    updateTimer();
    refreshGpu();
    update();
}

void InsideMacXray::updateTimer() {
    const bool minimised = window() != nullptr && window()->isMinimized();
    const bool run = layers().airRuns && isVisible() && !minimised;
    if (run && !airTimer_.isActive()) {
        airTimer_.start();
    } else if (!run && airTimer_.isActive()) {
        airTimer_.stop();
    }
}

void InsideMacXray::tick() {
    const auto [left, right] = motionSpeeds(model_.fanDisplayRpms());
    const double now = static_cast<double>(time_.elapsed()) / 1000.0;
    motion_ = clock_.sample(now, left, right, model_.grid().rpmMax, !model_.service().fans().empty(),
                            !reduceMotion());
    updateTimer();
    if (airTimer_.isActive()) {
        // The frame is drawn off the main thread and shown when it arrives; while the previous one is
        // still being drawn this one is dropped (the clock keeps time).
        airWorker_->request(airInputs(layers()));
        return;
    }
    update();
}

LaptopAirInputs InsideMacXray::airInputs(const LaptopLayers& l) const {
    LaptopAirInputs in;
    in.size = size();
    in.dpr = devicePixelRatioF();
    in.zoom = flight_.drawZoom;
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

void InsideMacXray::hideEvent(QHideEvent* event) {
    XraySchematic::hideEvent(event);
    airTimer_.stop();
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
    overlay_->setGeometry(rect());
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
        t->setGeometry(QRectF(c.x() - side / 2, c.y() - side / 2, side, side).toAlignedRect());
        t->setEnabled(!focused_);
        const auto fans = model_.service().fans();
        t->setAccessibleName(
            QString::fromStdString(SensorNaming::display(fans[static_cast<std::size_t>(i)].name)));
    }
    if (card_ != nullptr) {
        const int inset = 18;
        const int x = card_->index() == 0 ? inset : width() - inset - card_->width();
        card_->move(x, height() - inset - card_->height());
    }
    overlay_->raise();
    if (card_ != nullptr) {
        card_->raise();
    }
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
    }
    const double zoom = flight_.drawZoom * flight_.flightScale;
    gpu_->setInputs(LaptopLanes::flowField(seatCount()), seatSpeeds(), !reduceMotion(), zoom,
                    {anchor_.x(), anchor_.y()}, flight_.hiRes ? 2.2 : 1, light_);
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
    const double zoomBefore = flight_.drawZoom;
    const auto start = flight_.begin(target, reduceMotion());
    focused_ = focus;
    if (focused_) {
        // A card still leaving for the same fan turns round; another fan's card is replaced.
        if (card_ != nullptr && card_->index() != *focused_) {
            card_->deleteLater();
            card_ = nullptr;
        }
        if (card_ == nullptr) {
            card_ = new FanInspectionCard(model_, *focused_, light_, this);
            card_->hide();
        }
        shown_ = focused_;
    } else if (card_ != nullptr) {
        // The card shrinks back into its plate, drawn by the overlay, and takes no more input.
        card_->hide();
    }
    snapCard();
    saturation_->setTarget(focused_ ? focusedSaturation : 1);
    presence_->setTarget(focused_ ? 1 : 0);
    presenceMoved();
    if (start.immediate) {
        flying_ = false;
        flightSpring_->jumpTo(1);
        stillDirty_ = true;
    } else {
        if (flight_.drawZoom != zoomBefore) {
            stillDirty_ = true;
        }
        landingGeneration_ = start.generation;
        landingTarget_ = target;
        flying_ = false;
        flightSpring_->jumpTo(start.from);
        flying_ = true;
        flightSpring_->setTarget(target);
        if (flying_ && flightSpring_->isSettled()) {
            // Already there (or jumped there): no change of value will announce the landing.
            flying_ = false;
            landFlight(start.generation, target);
        }
    }
    placeOverlays();
    refreshGpu();
    update();
}

void InsideMacXray::landFlight(int generation, double target) {
    if (flight_.land(generation, target)) {
        stillDirty_ = true;
        flightSpring_->jumpTo(1);
        placeOverlays();
        refreshGpu();
        update();
    }
}

void InsideMacXray::mousePressEvent(QMouseEvent* event) {
    // While a fan is inspected a click anywhere outside the card and the chrome flies back out.
    if (focused_ && event->button() == Qt::LeftButton && !chromeRect().contains(event->position())) {
        endInspection();
        event->accept();
        return;
    }
    XraySchematic::mousePressEvent(event);
}

void InsideMacXray::renderStill() {
    const double dpr = devicePixelRatioF();
    const QSize pixels(std::max(1, saturatingInt(width() * dpr, Rounding::up)),
                       std::max(1, saturatingInt(height() * dpr, Rounding::up)));
    if (still_.size() != pixels) {
        still_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    }
    still_.setDevicePixelRatio(dpr);
    still_.fill(Qt::transparent);
    QPainter p(&still_);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setClipRect(QRectF(0, 0, width(), height()));
    const double z = flight_.drawZoom;
    p.translate((1 - z) * anchor_.x() * width(), (1 - z) * anchor_.y() * height());
    p.scale(width() / canvasWidth * z, width() / canvasWidth * z);
    const LaptopScene s = scene();
    LaptopDrawing::drawChassis(p, s);
    LaptopDrawing::drawHeatPipe(p, s);
    LaptopDrawing::drawHeatsinks(p, s);
    LaptopDrawing::drawBoard(p, s);
    LaptopDrawing::drawFanHousings(p, s);
    if (layers().restingBlades) {
        LaptopDrawing::drawFanBlades(p, s, AirflowFrame{});
    }
    LaptopDrawing::drawFanForeground(p, s);
    stillDirty_ = false;
    stillKey_ = {LaptopDrawing::look(s), layers().restingBlades};
}

QPointF InsideMacXray::chromeOrigin() {
    return {14, 14};
}

QRectF InsideMacXray::chromeRect() const {
    if (!focused_) {
        return {};
    }
    return chromeRow();
}

QRectF InsideMacXray::chromeRow() const {
    return {chromeOrigin(), QSizeF(std::max(0.0, width() - 28.0), 30)};
}

namespace {
QFont pillFont() {
    QFont f = Fonts::mono(10, QFont::DemiBold);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    return f;
}
} // namespace

QString InsideMacXray::chromeTitle() const {
    return QString::fromStdString(
        LaptopInspection::chromeTitle(static_cast<int>(model_.service().fans().size()), shown_.value_or(0)));
}

std::pair<QRectF, QRectF> InsideMacXray::chromeParts() const {
    const QRectF row = chromeRow();
    const double textWidth = QFontMetricsF(pillFont()).horizontalAdvance(chromeTitle());
    const QRectF pill(row.left(), row.top(), 12 + 6 + 8 + textWidth + 12, 30);
    const double hintWidth = QFontMetricsF(Fonts::mono(10))
                                 .horizontalAdvance(QString::fromStdString(L("click anywhere to close")));
    const QRectF hint(row.right() - hintWidth, row.top(), hintWidth, row.height());
    return {pill, hint};
}

void InsideMacXray::updateGpuHoles() {
    if (gpu_ == nullptr) {
        return;
    }
    std::vector<QRectF> holes;
    const double presence = inspectionPresence();
    if (shown_ && presence > 0) {
        if (card_ != nullptr) {
            holes.push_back(card_->isVisible() ? QRectF(card_->geometry()) : morphFrame());
        }
        // The chrome as drawn: scaled about its corner.
        const QPointF o = chromeOrigin();
        const double k = chromeScale();
        const auto [pill, hint] = chromeParts();
        for (const QRectF& r : {pill, hint}) {
            holes.emplace_back(o + (r.topLeft() - o) * k, r.size() * k);
        }
    }
    gpu_->setHoles(std::move(holes));
}

void InsideMacXray::paintChrome(QPainter& p) const {
    const XrayInk& ink = XrayInk::of(light_);
    const QRectF row = chromeRow();
    const QString title = chromeTitle();
    const QFont titleFont = pillFont();
    const double textWidth = QFontMetricsF(titleFont).horizontalAdvance(title);
    const QRectF pill = chromeParts().first;
    p.fillPath(capsule(pill), XrayInk::at(ink.well, light_ ? 0.9 : 0.66));
    p.strokePath(capsule(pill.adjusted(0.5, 0.5, -0.5, -0.5)), QPen(XrayInk::at(ink.coolLabel, 0.38), 1));
    p.setPen(Qt::NoPen);
    p.setBrush(ink.coolLabel);
    p.drawEllipse(QRectF(pill.left() + 12, pill.center().y() - 3, 6, 6));
    p.setFont(titleFont);
    p.setPen(ink.air);
    p.drawText(QRectF(pill.left() + 26, pill.top(), textWidth + 4, pill.height()),
               Qt::AlignLeft | Qt::AlignVCenter, title);
    const QString hint = QString::fromStdString(L("click anywhere to close"));
    p.setFont(Fonts::mono(10));
    p.setPen(ink.label);
    p.drawText(row, Qt::AlignRight | Qt::AlignVCenter, hint);
}

void InsideMacXray::paintAir(QPainter& p, const LaptopLayers& l, const LaptopScene& s) const {
    p.setRenderHint(QPainter::Antialiasing, true);
    // While the air runs its frames come from the worker; a frame drawn for another size, zoom or
    // printing is not shown, and the air is drawn here instead.
    const LaptopAirInputs want = airInputs(l);
    if (airTimer_.isActive() && airWorker_->hasFrame() && airWorker_->frameInputs().sameCanvas(want)) {
        p.drawImage(QRectF(0, 0, width(), height()), airWorker_->frame());
    } else {
        LaptopAir::paint(p, want);
    }
    for (int i = 0; i < seatCount(); ++i) {
        if (shown_ == i) {
            continue; // the overlay draws it while it morphs; the card stands in for it
        }
        SeatReadoutPlate::paint(p, toView(LaptopDrawing::seatCenter(i)), seatFor(i), unitScale(),
                                QString::fromStdString(LaptopInspection::plateLabel(s.fanCount, i)),
                                LaptopInspection::entry(model_.fanDisplayRpms(), i), s.palette());
    }
}

void InsideMacXray::paintEvent(QPaintEvent*) {
    if (width() <= 0 || height() <= 0) {
        return;
    }
    if (stillDirty_ || still_.isNull() ||
        !(stillKey_ == StillKey{LaptopDrawing::look(scene()), layers().restingBlades})) {
        renderStill();
    }
    const LaptopLayers l = layers();
    const LaptopScene s = scene();
    const double dpr = devicePixelRatioF();

    // The X-ray stack: still layers, air, plates. While a fan is inspected, or during a flight, it is
    // composed offscreen first, to be desaturated and scaled as a whole.
    const double fs = flight_.flightScale;
    const double saturation = saturation_->value();
    const bool whole = saturation < 1 || fs != 1;
    QImage stack;
    std::optional<QPainter> offscreen;
    QPainter p(this);
    QPainter* target = &p;
    if (whole) {
        stack = still_.copy();
        stack.setDevicePixelRatio(dpr);
        offscreen.emplace(&stack);
        target = &*offscreen;
    } else {
        p.drawImage(QRectF(0, 0, width(), height()), still_);
    }
    paintAir(*target, l, s);
    if (whole) {
        offscreen->end();
        desaturate(stack, saturation);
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
    return std::clamp(presence_->value(), 0.0, 1.0);
}

QRectF InsideMacXray::plateFrame(int seat) const {
    const QRectF f =
        SeatReadoutPlate::frame(seatFor(seat), unitScale(), toView(LaptopDrawing::seatCenter(seat)));
    // The flight scales the whole drawing about the anchor, the plates with it.
    const double fs = flight_.flightScale;
    const QPointF a(anchor_.x() * width(), anchor_.y() * height());
    return {a + (f.topLeft() - a) * fs, f.size() * fs};
}

QRectF InsideMacXray::morphFrame() const {
    if (!shown_ || card_ == nullptr) {
        return {};
    }
    return lerp(plateFrame(*shown_), QRectF(card_->geometry()), inspectionPresence());
}

void InsideMacXray::snapCard() {
    // The card's picture for the morph; the live card takes over once it has fully grown.
    if (card_ == nullptr) {
        cardImage_ = QImage();
        return;
    }
    // Only what the card paints: the corners outside its rounded shape stay clear.
    const double dpr = devicePixelRatioF();
    cardImage_ = QImage((QSizeF(card_->size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    cardImage_.setDevicePixelRatio(dpr);
    cardImage_.fill(Qt::transparent);
    card_->render(&cardImage_, QPoint(), QRegion(), QWidget::DrawChildren);
}

void InsideMacXray::presenceMoved() {
    const bool settled = presence_->isSettled();
    if (settled && presence_->target() >= 1 && card_ != nullptr && focused_) {
        card_->show();
        card_->raise();
    } else if (settled && presence_->target() <= 0) {
        if (card_ != nullptr) {
            card_->deleteLater();
            card_ = nullptr;
        }
        shown_.reset();
        cardImage_ = QImage();
    }
    updateGpuHoles();
    update();
    overlay_->update();
}

void InsideMacXray::paintOverlay(QPainter& p) const {
    if (!shown_) {
        return;
    }
    const double presence = inspectionPresence();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    if (card_ != nullptr && !card_->isVisible()) {
        // The plate grows into the card: both share the moving frame, the plate fading out as the card
        // fades in.
        const QRectF frame = morphFrame();
        if (presence < 1) {
            p.setOpacity(1 - presence);
            const double fs = flight_.flightScale;
            const double scale = unitScale() * fs + (1 - unitScale() * fs) * presence;
            SeatReadoutPlate::paint(p, frame.center(), seatFor(*shown_), scale,
                                    QString::fromStdString(LaptopInspection::plateLabel(
                                        static_cast<int>(model_.service().fans().size()), *shown_)),
                                    LaptopInspection::entry(model_.fanDisplayRpms(), *shown_),
                                    XrayInk::of(light_));
        }
        if (presence > 0 && !cardImage_.isNull()) {
            p.setOpacity(presence);
            p.drawImage(frame, cardImage_);
        }
        p.setOpacity(1);
    }
    if (presence > 0) {
        p.save();
        p.setOpacity(presence);
        const QPointF corner = chromeOrigin();
        p.translate(corner);
        p.scale(chromeScale(), chromeScale());
        p.translate(-corner);
        paintChrome(p);
        p.restore();
    }
}

} // namespace norlo
