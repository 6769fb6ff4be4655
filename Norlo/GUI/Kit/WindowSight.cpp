#include "Norlo/GUI/Kit/WindowSight.h"

#include <QEvent>
#include <QHash>
#include <QWidget>
#include <QWindow>

#include "Norlo/GUI/Kit/X11Visibility.h"

namespace norlo {

namespace {

// The interface thread's sights by window: looked up at every frame of whatever moves, so a hash and not a
// search of the window's children.
QHash<const QWidget*, WindowSight*>& sights() {
    static QHash<const QWidget*, WindowSight*> all;
    return all;
}

} // namespace

WindowSight::WindowSight(QWidget* window) : QObject(window), window_(window) {
    sights().insert(window_, this);
    window_->installEventFilter(this);
    follow();
}

WindowSight::~WindowSight() {
    sights().remove(window_);
}

WindowSight* WindowSight::of(QWidget* widget) {
    QWidget* window = widget != nullptr ? widget->window() : nullptr;
    if (window == nullptr) {
        return nullptr;
    }
    if (WindowSight* sight = sights().value(window)) {
        return sight;
    }
    return new WindowSight(window);
}

bool WindowSight::isCovered(const QWidget* widget) {
    const QWidget* window = widget != nullptr ? widget->window() : nullptr;
    const WindowSight* sight = window != nullptr ? sights().value(window) : nullptr;
    return sight != nullptr && sight->covered_;
}

void WindowSight::setCovered(bool covered) {
    obscured_ = covered;
    decide();
}

void WindowSight::decide() {
    const bool covered = obscured_ || unexposed_;
    if (covered != covered_) {
        covered_ = covered;
        // Nothing is painted that nobody could see: the readings' changes would repaint the window's
        // backing store and send it to the X server each second. Uncovered, all of it is painted anew.
        window_->setUpdatesEnabled(!covered_);
        emit changed(covered_);
    }
}

void WindowSight::follow() {
    QWindow* handle = window_->windowHandle();
    const quintptr id = handle != nullptr && handle->handle() != nullptr ? handle->winId() : 0;
    if (handle == handle_ && id == id_) {
        return;
    }
    delete visibility_;
    visibility_ = nullptr;
    if (handle != handle_) {
        if (handle_) {
            handle_->removeEventFilter(this);
        }
        if (handle != nullptr) {
            handle->installEventFilter(this); // its exposures
        }
    }
    handle_ = handle;
    id_ = id;
    if (id_ != 0) {
        visibility_ = new X11Visibility(handle_, this);
        connect(visibility_, &X11Visibility::changed, this,
                [this] { setCovered(visibility_->isFullyObscured()); });
    }
    // A new native window starts uncovered until the X server says otherwise.
    unexposed_ = false;
    setCovered(false);
}

bool WindowSight::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && (event->type() == QEvent::WinIdChange || event->type() == QEvent::Show)) {
        if (event->type() == QEvent::Show) {
            unexposed_ = false; // seen until the window system says otherwise, as a new window is
        }
        follow();
        decide();
    }
    if (watched == handle_ && event->type() == QEvent::Expose) {
        // Unmapped (minimised, on another desktop, taken off the screen) the window is no longer exposed,
        // and Qt says so with an exposure of nothing; mapped again, with the exposure of its contents.
        unexposed_ = !handle_->isExposed();
        decide();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace norlo
