#include "Norlo/GUI/Identity/LiveImpeller.h"

#include <QEvent>

#include "Norlo/GUI/Identity/MarkShape.h"
#include "Norlo/GUI/Kit/FramePulse.h"
#include "Norlo/GUI/Kit/Motion.h"
#include "Norlo/GUI/Kit/WindowSight.h"
#include "Norlo/GUI/Kit/X11FrameWindow.h"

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
    if (frameWindow_ != nullptr && frameWindow_->isShown()) {
        showFrame(); // the window shows the new colours at once, even with the glyph at rest
    }
}

void LiveImpeller::setBackdrop(const std::optional<QColor>& colour) {
    backdrop_ = colour;
    setAttribute(Qt::WA_OpaquePaintEvent, backdrop_.has_value());
    if (backdrop_ && frameWindow_ == nullptr && X11FrameWindow::isAvailable()) {
        // Over a solid colour the turning glyph's frames go to a small window of their own, as the wind
        // lines' do: no repaint of the window through Qt and no round trip to the X server at each frame.
        frameWindow_ = new X11FrameWindow(this);
        connect(frameWindow_, &X11FrameWindow::exposed, this, &LiveImpeller::showFrame);
    }
    update();
}

void LiveImpeller::showFrame() {
    shownAngle_ = angle();
    if (frameWindow_ != nullptr && backdrop_ && isAnimating()) {
        if (!fitFrameTo(frame_, *this).isNull()) {
            QPainter p(&frame_);
            paintGlyph(p);
        }
        if (frameWindow_->show(frame_)) {
            return;
        }
    }
    update(); // painted in one pass with whatever else ticked on this frame of the pulse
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
            FramePulse::shared().join(this, [this] { step(); });
        }
    } else {
        FramePulse::shared().leave(this);
        if (frameWindow_ != nullptr && frameWindow_->isShown()) {
            frameWindow_->hide();
            update(); // what the window showed is the widget's to paint again
        }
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
        showFrame(); // a fan at rest turns the glyph no further: nothing to draw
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
    // Covered by other windows, the glyph rests; uncovered, it turns again.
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
