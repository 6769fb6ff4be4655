#include "Norlo/GUI/Kit/FrameTimeline.h"

#include <QDateTime>
#include <QEvent>
#include <QTimer>

#include "Norlo/GUI/Kit/FramePulse.h"
#include "Norlo/GUI/Kit/Motion.h"
#include "Norlo/GUI/Kit/WindowSight.h"

namespace norlo {

FrameTimeline::FrameTimeline(QWidget* owner)
    : QObject(owner), owner_(owner), snapshot_(qEnvironmentVariableIsSet("NORLO_SNAPSHOT")) {
    if (snapshot_) {
        // A catalogue picture is one moment, the same at every render, drawn as the drawing at rest.
        now_ = [] { return snapshotDate; };
    }
    owner->installEventFilter(this);
    watchWindow();
}

FrameTimeline::~FrameTimeline() {
    FramePulse::shared().leave(this);
}

bool FrameTimeline::isActive() const {
    return FramePulse::shared().has(this);
}

void FrameTimeline::beat() {
    if (owner_ && isSeen(owner_)) {
        emit tick(date());
    } else {
        reconsider();
    }
}

double FrameTimeline::systemDate() {
    return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0 - referenceDateOffset;
}

void FrameTimeline::setRunning(bool running) {
    if (running != running_) {
        running_ = running;
        reconsider();
    }
}

void FrameTimeline::watchSight() {
    // Out of sight (minimised, unexposed, off every screen), the drawing stops, and goes on once seen again.
    // The sight is made as soon as the owner shows, running or not.
    if (owner_ && owner_->isVisible()) {
        WindowSight::follow(owner_, sight_, this, [this] { reconsider(); });
    }
}

void FrameTimeline::watchWindow() {
    QWidget* w = owner_ ? owner_->window() : nullptr;
    if (w == window_) {
        return;
    }
    if (window_ && window_ != owner_) {
        window_->removeEventFilter(this);
    }
    window_ = w;
    if (window_ && window_ != owner_) {
        window_->installEventFilter(this);
    }
}

bool FrameTimeline::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::WindowStateChange:
    case QEvent::ParentChange:
        if (event->type() == QEvent::ParentChange) {
            watchWindow();
        }
        // After the event has been handled, so visibility has settled.
        QTimer::singleShot(0, this, &FrameTimeline::reconsider);
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void FrameTimeline::reconsider() {
    watchSight();
    const bool active = running_ && !snapshot_ && owner_ && isSeen(owner_);
    if (active && !isActive()) {
        // A decoration: beside a slower drawing it keeps to that drawing's frames.
        FramePulse::shared().join(
            this, [this] { beat(); }, FramePulse::frameSteps, true, owner_);
        emit tick(date()); // a resumed drawing jumps to the present at once
    } else if (!active && isActive()) {
        FramePulse::shared().leave(this);
        emit stopped();
    }
}

} // namespace norlo
