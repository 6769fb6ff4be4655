#include "Norlo/GUI/Xray/XrayAirTimer.h"

#include <QEvent>
#include <QWidget>

#include "Norlo/GUI/Kit/FramePulse.h"
#include "Norlo/GUI/Kit/Motion.h"
#include "Norlo/GUI/Kit/WindowSight.h"

namespace norlo {

XrayAirTimer::XrayAirTimer(QWidget* owner, int intervalMilliseconds, std::function<bool()> wanted,
                           std::function<void()> tick)
    : QObject(owner), owner_(owner), wanted_(std::move(wanted)), tick_(std::move(tick)),
      steps_(FramePulse::stepsFor(intervalMilliseconds)) {
    owner_->installEventFilter(this);
}

XrayAirTimer::~XrayAirTimer() {
    stop();
}

bool XrayAirTimer::isActive() const {
    return FramePulse::shared().has(this);
}

void XrayAirTimer::start() {
    if (!isActive()) {
        FramePulse::shared().join(
            this,
            [this] {
                tick_();
                refresh();
            },
            steps_, false, owner_);
    }
}

void XrayAirTimer::stop() {
    if (isActive()) {
        FramePulse::shared().leave(this);
    }
}

void XrayAirTimer::refresh() {
    if (owner_->isVisible()) {
        // Out of sight and back (minimised and restored, unmapped and mapped, moved off the screens and
        // back): the air stops, and goes on at once.
        WindowSight::follow(owner_, sight_, this, [this] { refresh(); });
    }
    // Seen first: a view being destroyed is hidden on the way out, and its sight says so after the view's
    // own part is gone, which `wanted` would read.
    if (isSeen(owner_) && wanted_()) {
        start();
    } else {
        stop();
    }
}

void XrayAirTimer::watchWindow() {
    QWidget* window = owner_->window();
    if (window == window_ || window == owner_) {
        return;
    }
    if (window_ != nullptr) {
        window_->removeEventFilter(this);
    }
    window_ = window;
    window_->installEventFilter(this);
}

bool XrayAirTimer::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    if (watched == owner_ && type == QEvent::Show) {
        watchWindow();
    }
    if (watched == owner_ && type == QEvent::Hide) {
        stop(); // the view may still count as visible while its hide event is delivered
        return QObject::eventFilter(watched, event);
    }
    if ((watched == owner_ || watched == window_) &&
        (type == QEvent::Show || type == QEvent::Hide || type == QEvent::WindowStateChange)) {
        refresh();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace norlo
