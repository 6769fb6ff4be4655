#pragma once
// Tells whether the desktop's top bar is on screen, so the band on the notch can go while a full-screen
// window hides the bar. Reads are driven by desktop changes, pointer moves near the top edge and a slow
// idle tick, and are never closer than 0.05 s; the callback runs only when the answer flips.

#include <functional>
#include <optional>

#include <QObject>
#include <QPoint>
#include <QRect>

#include "Norlo/GUI/Panel/MenuBarPresence.h"

class QTimer;

namespace norlo {

class Clock;

class MenuBarPresenceWatch : public QObject {
    Q_OBJECT
public:
    struct Ports {
        std::function<std::optional<WindowReading>()> readWindows; // none: unreadable
        std::function<QRect()> watchedScreen;                      // the screen whose bar matters
        std::function<QPoint()> pointer;                           // where the pointer is now
        const Clock* clock = nullptr;                              // none: the system's
        bool debug = false;
    };

    MenuBarPresenceWatch(Ports ports, std::function<void()> onChange, QObject* parent = nullptr);
    ~MenuBarPresenceWatch() override;

    // The ports of the running desktop: the X11 window system when there is one, else always unreadable.
    static Ports systemPorts();

    bool isMenuBarDisplayed() const { return presence_.isDisplayed(); }

    // The timers run only while the answer can matter (a band that might show).
    void setActive(bool active);
    bool isActive() const { return active_; }

    // The status item came or went (its presence is all a tray tells).
    void setStatusItemPresent(bool present);

    // The active window or the desktop changed: read now and fast for a while.
    void watchTransition();
    // Asks for a read, rate-limited.
    void read();
    // Pointer activity at `pos`.
    void pointerMoved(QPoint pos);

private:
    void readNow();
    double uptime() const;

    Ports ports_;
    std::function<void()> onChange_;
    MenuBarPresence presence_;
    QTimer* idleTick_ = nullptr;
    QTimer* transitionTick_ = nullptr;
    QTimer* pointerTick_ = nullptr;
    QPoint lastPointer_;
    bool active_ = false;
    QObject* nativeFilter_ = nullptr;
};

} // namespace norlo
