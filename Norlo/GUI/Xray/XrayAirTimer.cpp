#include "Norlo/GUI/Xray/XrayAirTimer.h"

#include <QEvent>
#include <QWidget>

#include "Norlo/GUI/Kit/FramePulse.h"
#include "Norlo/GUI/Kit/Motion.h"
#include "Norlo/GUI/Kit/X11Visibility.h"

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
            steps_);
    }
}

void XrayAirTimer::stop() {
    if (isActive()) {
        FramePulse::shared().leave(this);
    }
}

void XrayAirTimer::refresh() {
    watchHandle();
    watchVisibility();
    const bool run = wanted_() && isOnScreen(owner_) && !obscured_;
    if (run) {
        start();
    } else {
        stop();
    }
}

void XrayAirTimer::watchHandle() {
    QWindow* handle = owner_->window()->windowHandle();
    if (handle == handle_) {
        return;
    }
    if (handle_) {
        handle_->removeEventFilter(this);
    }
    handle_ = handle;
    obscured_ = false;
    delete visibility_;
    visibility_ = nullptr;
    if (handle_) {
        handle_->installEventFilter(this);
    }
}

void XrayAirTimer::watchVisibility() {
    if (visibility_ == nullptr && handle_ && handle_->handle() != nullptr) {
        // Qt keeps a window that others wholly cover exposed; the X server's own word is followed too.
        visibility_ = new X11Visibility(handle_, this);
        connect(visibility_, &X11Visibility::changed, this, [this] { followExposure(); });
    }
}

void XrayAirTimer::followExposure() {
    watchVisibility();
    obscured_ =
        (handle_ && !handle_->isExposed()) || (visibility_ != nullptr && visibility_->isFullyObscured());
    refresh();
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
    if (watched == handle_ && type == QEvent::Expose) {
        // The window system reports a window it unmapped (or, on some, one that others wholly cover) as not
        // exposed; until it says so, a shown window counts as seen.
        followExposure();
        return QObject::eventFilter(watched, event);
    }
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
