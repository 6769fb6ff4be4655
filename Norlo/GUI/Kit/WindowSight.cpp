#include "Norlo/GUI/Kit/WindowSight.h"

#include <algorithm>

#include <QEvent>
#include <QGuiApplication>
#include <QHash>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace norlo {

namespace {

// The interface thread's sights by window: looked up at every frame of whatever moves, so a hash and not a
// search of the window's children.
QHash<const QWidget*, WindowSight*>& sights() {
    static QHash<const QWidget*, WindowSight*> all;
    return all;
}

} // namespace

WindowSight::WindowSight(QWidget* window) : window_(window) {
    // Not one of the window's children, which its views walk and Qt tells it of (a view shown as a window
    // of its own was repainted whole once it had one more); it goes with the window all the same.
    connect(window_, &QObject::destroyed, this, [this] { delete this; });
    sights().insert(window_, this);
    window_->installEventFilter(this);
    // A screen taken away or moved may leave the window beyond every screen, or bring it back.
    const auto screensChanged = [this] {
        for (QScreen* screen : QGuiApplication::screens()) {
            watchScreen(screen);
        }
        decide();
    };
    connect(qGuiApp, &QGuiApplication::screenAdded, this, screensChanged);
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, [this] { decide(); });
    for (QScreen* screen : QGuiApplication::screens()) {
        watchScreen(screen);
    }
    followHandle();
    decide();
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

WindowSight* WindowSight::existing(const QWidget* widget) {
    const QWidget* window = widget != nullptr ? widget->window() : nullptr;
    return window != nullptr ? sights().value(window) : nullptr;
}

bool WindowSight::isCovered(const QWidget* widget) {
    const WindowSight* sight = existing(widget);
    return sight != nullptr && sight->covered_;
}

void WindowSight::watchScreen(QScreen* screen) {
    connect(screen, &QScreen::geometryChanged, this, &WindowSight::decide, Qt::UniqueConnection);
}

bool WindowSight::offScreens() const {
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.isEmpty()) {
        return false; // nothing to tell by
    }
    const QRect frame = window_->frameGeometry();
    return std::none_of(screens.begin(), screens.end(),
                        [&](const QScreen* screen) { return screen->geometry().intersects(frame); });
}

void WindowSight::decide() {
    const bool covered = !window_->isVisible() || window_->isMinimized() || unexposed_ || offScreens();
    if (covered != covered_) {
        covered_ = covered;
        emit changed(covered_);
    }
}

void WindowSight::followHandle() {
    QWindow* handle = window_->windowHandle();
    if (handle == handle_) {
        return;
    }
    if (handle_) {
        handle_->removeEventFilter(this);
    }
    handle_ = handle;
    if (handle_) {
        handle_->installEventFilter(this); // its exposures
    }
}

void WindowSight::askFrame() {
    if (!handle_) {
        return; // no native window yet: nothing to pace by
    }
    awaitsFrame_ = true;
    handle_->requestUpdate();
}

void WindowSight::frameAnswered() {
    if (awaitsFrame_) {
        awaitsFrame_ = false;
        emit frameCame();
    }
}

bool WindowSight::eventFilter(QObject* watched, QEvent* event) {
    if (watched == handle_ && event->type() == QEvent::UpdateRequest && awaitsFrame_) {
        // The answer to the pulse's question, and only that: the widget's window would repaint the whole
        // window on it, where the members repaint only what moved.
        frameAnswered();
        return true;
    }
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::WindowStateChange:
    case QEvent::WinIdChange:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Expose:
        if (watched == window_) {
            followHandle();
        }
        if (watched == window_ && (event->type() == QEvent::Show || event->type() == QEvent::WinIdChange)) {
            unexposed_ = false; // seen until the window system says otherwise, as a new window is
        }
        if (watched == handle_ && event->type() == QEvent::Expose) {
            // Unmapped (minimised, on another desktop), or a surface the compositor no longer shows, the
            // window is no longer exposed, and Qt says so with an exposure of nothing; seen again, with the
            // exposure of its contents.
            unexposed_ = !handle_->isExposed();
        }
        if (event->type() == QEvent::Show || event->type() == QEvent::WinIdChange ||
            (watched == handle_ && event->type() == QEvent::Expose && !unexposed_)) {
            // A window shown or exposed anew may never answer what was asked of the surface it had: it
            // goes on at once, and the next frame asks again.
            frameAnswered();
        }
        decide();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace norlo
