/*
 * Drives the presence rules from Qt timers, pointer samples and window-system changes, and calls
 * back when the answer flips. All of these triggers go through read(), which runs readNow() at
 * once, queues it, or drops the request because one is queued already. readNow() asks the ports,
 * stores the answer and is where the callback runs. setActive() starts and stops the polling.
 */
#include "Norlo/GUI/Panel/MenuBarPresenceWatch.h"

#include <cmath>
#include <cstdio>

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include "Norlo/AppCore/Model/Clock.h"
#include "Norlo/GUI/Panel/X11ActiveWindow.h"

namespace norlo {

namespace {
int ms(double seconds) {
    // Rounded, because truncation would lose a millisecond whenever the product falls just short
    // of a whole number.
    return int(std::lround(seconds * 1000));
}
} // namespace

MenuBarPresenceWatch::MenuBarPresenceWatch(Ports ports, std::function<void()> onChange, QObject* parent)
    : QObject(parent), ports_(std::move(ports)), onChange_(std::move(onChange)) {
    idleTick_ = new QTimer(this);
    idleTick_->setInterval(ms(MenuBarPresence::idleInterval));
    connect(idleTick_, &QTimer::timeout, this, &MenuBarPresenceWatch::read);
    transitionTick_ = new QTimer(this);
    transitionTick_->setInterval(ms(MenuBarPresence::transitionInterval));
    connect(transitionTick_, &QTimer::timeout, this, [this] {
        read();
        // Checked after the read, so the tick that passes the deadline still asks for a last
        // reading.
        if (presence_.transitionTickShouldStop(uptime())) {
            transitionTick_->stop();
        }
    });
    // No global pointer events reach an X11 client without a grab: the pointer is sampled instead.
    pointerTick_ = new QTimer(this);
    pointerTick_->setInterval(ms(MenuBarPresence::transitionInterval));
    connect(pointerTick_, &QTimer::timeout, this, [this] {
        if (ports_.pointer) {
            QPoint pos = ports_.pointer();
            if (pos != lastPointer_) {
                lastPointer_ = pos;
                pointerMoved(pos);
            }
        }
    });
    // No read has been stamped yet, so this one runs at once. If a full-screen window already
    // hides the bar, onChange is called before the constructor returns.
    read();
}

MenuBarPresenceWatch::~MenuBarPresenceWatch() = default;

MenuBarPresenceWatch::Ports MenuBarPresenceWatch::systemPorts() {
    Ports p;
    p.readWindows = [] { return X11ActiveWindow::read(); };
    p.watchedScreen = [] {
        QScreen* s = QGuiApplication::primaryScreen();
        // With no primary screen the rectangle is empty, which displayed() takes as matching every
        // window.
        return s ? s->geometry() : QRect();
    };
    p.pointer = [] { return QCursor::pos(); };
    p.debug = qEnvironmentVariableIsSet("NORLO_DEBUG");
    return p;
}

double MenuBarPresenceWatch::uptime() const {
    return (ports_.clock ? *ports_.clock : static_cast<const Clock&>(SystemClock::shared())).uptime();
}

void MenuBarPresenceWatch::setActive(bool active) {
    if (active == active_) {
        return;
    }
    active_ = active;
    if (active) {
        idleTick_->start();
        pointerTick_->start();
        // Kept once obtained, so switching on again does not install a second one.
        if (!nativeFilter_) {
            nativeFilter_ = X11ActiveWindow::watchChanges(this, [this] { watchTransition(); });
        }
        read();
    } else {
        idleTick_->stop();
        pointerTick_->stop();
        transitionTick_->stop();
    }
}

void MenuBarPresenceWatch::setStatusItemPresent(bool present) {
    if (ports_.debug) {
        std::fprintf(stderr, "menu bar item window: %s\n", present ? "set" : "none");
    }
}

void MenuBarPresenceWatch::read() {
    const auto delay = presence_.requestRead(uptime());
    if (!delay) {
        return;
    }
    if (*delay <= 0) {
        readNow();
        return;
    }
    // Passing this as context drops the shot if the object is destroyed first. The pending flag is
    // cleared before readNow(), so a request made from inside the callback can queue a new read
    // instead of being dropped.
    QTimer::singleShot(ms(*delay), this, [this] {
        presence_.trailingReadRan();
        readNow();
    });
}

void MenuBarPresenceWatch::readNow() {
    // Stamped before the ports are asked, so a request made during the read or the callback
    // already counts as too soon.
    presence_.didRead(uptime());
    const std::optional<WindowReading> reading = ports_.readWindows ? ports_.readWindows() : std::nullopt;
    const bool displayed =
        MenuBarPresence::displayed(reading, ports_.watchedScreen ? ports_.watchedScreen() : QRect());
    if (!presence_.store(displayed)) {
        return;
    }
    if (ports_.debug) {
        std::fprintf(stderr, "menu bar displayed: %s\n", displayed ? "true" : "false");
    }
    if (onChange_) {
        onChange_();
    }
}

void MenuBarPresenceWatch::watchTransition() {
    const bool start = presence_.beginTransition(uptime());
    read();
    if (start) {
        transitionTick_->start();
    }
}

void MenuBarPresenceWatch::pointerMoved(QPoint pos) {
    // The pointer's own screen sets the top edge, which need not be the watched screen. A position
    // on no screen is measured against the primary one.
    const QScreen* screen = QGuiApplication::screenAt(pos);
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    const bool atTop = screen && MenuBarPresence::pointerAtTopEdge(pos.y(), screen->geometry().top());
    if (!presence_.pointerMoved(atTop)) {
        return;
    }
    read();
    // The first read may come before the bar has finished sliding, so a second is asked for 0.12 s
    // later, well past the 0.05 s minimum.
    QTimer::singleShot(ms(MenuBarPresence::pointerFollowUp), this, &MenuBarPresenceWatch::read);
}

} // namespace norlo
