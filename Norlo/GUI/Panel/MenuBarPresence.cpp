/*
 * Decides from plain values whether the bar shows and when the next read is due. It holds state
 * but no timer, so the caller must run what the answers ask for and report back: didRead() at each
 * read, trailingReadRan() when the queued one fires.
 */
#include "Norlo/GUI/Panel/MenuBarPresence.h"

namespace norlo {

bool MenuBarPresence::displayed(const std::optional<WindowReading>& reading, const QRect& watchedScreen) {
    if (!reading || !reading->active || !reading->active->fullscreen) {
        return true;
    }
    const QRect& g = reading->active->geometry;
    // A full-screen window on another screen leaves this screen's bar alone.
    return !(watchedScreen.isEmpty() || watchedScreen.contains(g.center()));
}

std::optional<double> MenuBarPresence::requestRead(double now) {
    const double elapsed = now - lastReadAt_;
    if (elapsed >= minimumReadInterval) {
        return 0.0;
    }
    if (readPending_) {
        return std::nullopt;
    }
    readPending_ = true;
    // A request at 10.02 after a read at 10.00 waits about 0.03 s; others inside that interval get
    // none.
    return minimumReadInterval - elapsed;
}

bool MenuBarPresence::store(bool displayed) {
    if (displayed == displayed_) {
        return false;
    }
    displayed_ = displayed;
    return true;
}

bool MenuBarPresence::beginTransition(double now) {
    transitionDeadline_ = now + transitionPeriod;
    if (transitionRunning_) {
        return false;
    }
    transitionRunning_ = true;
    return true;
}

bool MenuBarPresence::transitionTickShouldStop(double now) {
    if (now > transitionDeadline_) {
        transitionRunning_ = false;
        return true;
    }
    return false;
}

bool MenuBarPresence::pointerMoved(bool atTopEdge) {
    // The first move away from the edge still counts, so leaving the strip also asks for a read.
    if (!atTopEdge && !pointerWasAtTopEdge_) {
        return false;
    }
    pointerWasAtTopEdge_ = atTopEdge;
    return true;
}

} // namespace norlo
