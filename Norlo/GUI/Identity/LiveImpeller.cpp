#include "Norlo/GUI/Identity/LiveImpeller.h"

#include <QEvent>

#include "Norlo/GUI/Identity/MarkShape.h"
#include "Norlo/GUI/Kit/Motion.h"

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
    timer_.setInterval(frameMilliseconds);
    connect(&timer_, &QTimer::timeout, this, &LiveImpeller::step);
    elapsed_.start();
}

void LiveImpeller::setSpeed(double rpm, double maxRPM) {
    rpm_ = rpm;
    maxRPM_ = maxRPM;
}

void LiveImpeller::setColors(const QColor& blades, const QColor& hub) {
    blades_ = blades;
    hub_ = hub;
    update();
}

void LiveImpeller::setRunning(bool running) {
    running_ = running;
    refreshTimer();
}

bool LiveImpeller::animating() const {
    return running_ && !reduceMotion() && isOnScreen(this);
}

void LiveImpeller::refreshTimer() {
    if (animating()) {
        if (!timer_.isActive()) {
            timer_.start();
        }
    } else {
        timer_.stop();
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
    update();
}

void LiveImpeller::paintEvent(QPaintEvent* /*event*/) {
    QPainter p(this);
    ImpellerPainter::paint(p, rect(), angle(), blades_, hub_);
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
