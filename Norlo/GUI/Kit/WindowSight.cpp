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
    if (covered != covered_) {
        covered_ = covered;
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
    handle_ = handle;
    id_ = id;
    if (id_ != 0) {
        visibility_ = new X11Visibility(handle_, this);
        connect(visibility_, &X11Visibility::changed, this,
                [this] { setCovered(visibility_->isFullyObscured()); });
    }
    // A new native window starts uncovered until the X server says otherwise.
    setCovered(false);
}

bool WindowSight::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && (event->type() == QEvent::WinIdChange || event->type() == QEvent::Show)) {
        follow();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace norlo
