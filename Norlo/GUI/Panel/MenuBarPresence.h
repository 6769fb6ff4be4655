#pragma once
// The rules of the menu-bar presence watch without its timers: whether the top bar is on screen given
// what the window system says, and when to read it again. Time comes in as seconds of uptime.

#include <cstdint>
#include <optional>

#include <QRect>

namespace norlo {

// The focused window as the window system reports it.
struct ActiveWindowFacts {
    std::optional<std::uint32_t> id;
    bool fullscreen = false;
    QRect geometry; // desktop coordinates
};

// One reading of the window system: absent when it cannot be read; a reading with no window when
// nothing has focus.
struct WindowReading {
    std::optional<ActiveWindowFacts> active;
};

class MenuBarPresence {
public:
    static constexpr double minimumReadInterval = 0.05; // s between window-system reads
    static constexpr double transitionPeriod = 2.0;     // s of fast reads after a desktop change
    static constexpr double transitionInterval = 0.05;  // s between those reads
    static constexpr double idleInterval = 1.0;         // s between reads otherwise
    static constexpr double pointerFollowUp = 0.12;     // s to the second read after pointer activity
    static constexpr double topEdgeReach = 60;          // px from the top that count as the bar's strip

    // The bar counts as hidden only when a full-screen window has focus on the watched screen; an
    // unreadable window system never hides it.
    static bool displayed(const std::optional<WindowReading>& reading, const QRect& watchedScreen);

    // Whether a pointer at y on a screen whose top is `screenTop` is in the strip the bar slides down
    // into.
    static bool pointerAtTopEdge(int y, int screenTop) { return y <= screenTop + topEdgeReach; }

    // A read was asked for at `now`: read at once (returns 0), or after the returned delay once a trailing
    // read is queued (returns the delay), or not at all because one is queued already (none).
    std::optional<double> requestRead(double now);
    // The queued trailing read runs.
    void trailingReadRan() { readPending_ = false; }
    // A read happened at `now`.
    void didRead(double now) { lastReadAt_ = now; }

    // Stores an answer; true when it flipped the current one.
    bool store(bool displayed);
    bool isDisplayed() const { return displayed_; }

    // A desktop change at `now`: returns true when the fast-read tick must start.
    bool beginTransition(double now);
    // A fast-read tick at `now`: returns true when the tick must stop afterwards.
    bool transitionTickShouldStop(double now);
    bool inTransition() const { return transitionRunning_; }

    // Pointer activity: true when it should read now and again shortly.
    bool pointerMoved(bool atTopEdge);

private:
    bool displayed_ = true;
    double lastReadAt_ = -1e9;
    bool readPending_ = false;
    double transitionDeadline_ = -1e9;
    bool transitionRunning_ = false;
    bool pointerWasAtTopEdge_ = false;
};

} // namespace norlo
