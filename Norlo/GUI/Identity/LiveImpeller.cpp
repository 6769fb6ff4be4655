#include "Norlo/GUI/Identity/LiveImpeller.h"

#include <QEvent>

#include "Norlo/GUI/Identity/MarkShape.h"
#include "Norlo/GUI/Kit/FramePulse.h"
#include "Norlo/GUI/Kit/Motion.h"
#include "Norlo/GUI/Kit/WindowSight.h"

namespace norlo {

namespace {

// The blade outline on a unit square, built once: uniting the stroked half-discs is far too slow to
// repeat thirty times a second.
const QPainterPath& unitBlades() {
    static const QPainterPath path = MarkShape{ImpellerPainter::bladeWeight}.path(QRectF(0, 0, 1, 1));
    return path;
}

} // namespace

void ImpellerPainter::paint(QPainter& painter, const QRectF& box, double angleDegrees, const QColor& blades,
                            const QColor& hub) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(box.center());
    painter.rotate(angleDegrees);
    painter.translate(-box.width() / 2, -box.height() / 2);
    painter.scale(box.width(), box.height());
    painter.fillPath(unitBlades(), blades);
    painter.restore();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(hub);
    painter.drawEllipse(box.center(), hubSize / 2, hubSize / 2);
    painter.restore();
}

LiveImpeller::LiveImpeller(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    elapsed_.start();
}

LiveImpeller::~LiveImpeller() {
    FramePulse::shared().leave(this);
}

bool LiveImpeller::isAnimating() const {
    return FramePulse::shared().has(this);
}

void LiveImpeller::setSpeed(double rpm, double maxRPM) {
    rpm_ = rpm;
    maxRPM_ = maxRPM;
}

void LiveImpeller::setColors(const QColor& blades, const QColor& hub) {
    if (blades == blades_ && hub == hub_) {
        return; // the same look: nothing to repaint
    }
    blades_ = blades;
    hub_ = hub;
    update();
}

void LiveImpeller::setBackdrop(const std::optional<QColor>& colour) {
    backdrop_ = colour;
    setAttribute(Qt::WA_OpaquePaintEvent, backdrop_.has_value());
    update();
}

void LiveImpeller::paintGlyph(QPainter& p) const {
    if (backdrop_) {
        p.fillRect(rect(), *backdrop_);
    }
    ImpellerPainter::paint(p, rect(), angle(), blades_, hub_);
}

void LiveImpeller::setRunning(bool running) {
    running_ = running;
    refreshTimer();
}

bool LiveImpeller::animating() const {
    return running_ && !reduceMotion() && isSeen(this);
}

void LiveImpeller::refreshTimer() {
    if (animating()) {
        if (!isAnimating()) {
            FramePulse::shared().join(
                this, [this] { step(); }, FramePulse::frameSteps, false, this);
        }
    } else {
        FramePulse::shared().leave(this);
        // A paused glyph only moves its clock's time, so it does not jump when it resumes.
        clock_.sample(static_cast<double>(elapsed_.elapsed()) / 1000, rpm_, rpm_, maxRPM_, true, false);
    }
}

void LiveImpeller::step() {
    if (!animating()) {
        refreshTimer();
        return;
    }
    clock_.sample(static_cast<double>(elapsed_.elapsed()) / 1000, rpm_, rpm_, maxRPM_, true, true);
    if (angle() != shownAngle_) {
        shownAngle_ = angle();
        update(); // painted in one pass with whatever else ticked on this frame of the pulse
    }
}

void LiveImpeller::paintEvent(QPaintEvent* /*event*/) {
    QPainter p(this);
    paintGlyph(p);
    shownAngle_ = angle();
}

void LiveImpeller::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Minimising and restoring reach only the window: watch it to pause and resume.
    if (window() != watchedWindow_) {
        if (watchedWindow_ != nullptr) {
            watchedWindow_->removeEventFilter(this);
        }
        watchedWindow_ = window();
        watchedWindow_->installEventFilter(this);
        connect(watchedWindow_, &QObject::destroyed, this, [this] { watchedWindow_ = nullptr; });
    }
    // Out of sight, the glyph rests; seen again, it turns at once.
    WindowSight::follow(this, sight_, this, [this] { refreshTimer(); });
    refreshTimer();
}

void LiveImpeller::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    refreshTimer();
}

bool LiveImpeller::eventFilter(QObject* watched, QEvent* event) {
    if (watched == watchedWindow_ && (event->type() == QEvent::WindowStateChange ||
                                      event->type() == QEvent::Show || event->type() == QEvent::Hide)) {
        refreshTimer();
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace norlo
