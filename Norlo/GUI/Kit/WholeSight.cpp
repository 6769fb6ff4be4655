/*
 * Keeps the last answers of a visibility check and drops them by event. The first question asked
 * while stale_ is set runs watch(), which renews the event filters and the origin and empties the
 * answers. eventFilter() only sets stale_ and emits changed(), so a burst of events costs one new
 * walk, at the next question.
 */
#include "Norlo/GUI/Kit/WholeSight.h"

#include <utility>

#include <QEvent>
#include <QWidget>

#include "Norlo/GUI/Kit/X11FrameWindow.h"

namespace norlo {

WholeSight::WholeSight(QWidget* widget, QObject* parent) : QObject(parent), widget_(widget) {}

WholeSight::~WholeSight() {
    unwatch();
}

bool WholeSight::showsWhole(bool childrenClear, const QRect& part) {
    if (stale_) {
        watch();
    }
    for (int i = 0; i < answered_; ++i) {
        if (answers_[i].childrenClear == childrenClear && answers_[i].part == part) {
            return answers_[i].whole;
        }
    }
    // Free slots fill first; then the slot at oldest_ is overwritten and oldest_ moves on, so a
    // third new question replaces slot 0 and a fourth slot 1.
    const int slot =
        answered_ < keptAnswers ? answered_++ : std::exchange(oldest_, (oldest_ + 1) % keptAnswers);
    answers_[slot] = {childrenClear, part, X11FrameWindow::showsWhole(widget_, childrenClear, part)};
    ++checks_;
    return answers_[slot].whole;
}

QPoint WholeSight::origin() {
    if (stale_) {
        watch();
    }
    return origin_;
}

void WholeSight::watch() {
    unwatch();
    stale_ = false;
    answered_ = 0;
    oldest_ = 0;
    origin_ = {};
    if (widget_ == nullptr) {
        return;
    }
    QWidget* top = widget_->window();
    origin_ = widget_->mapTo(top, QPoint(0, 0));
    // Each level's children: the widget's own (drawn over it) and the siblings of it and of each parent
    // (stacked above).
    for (QWidget* w = widget_; w != nullptr; w = w->isWindow() ? nullptr : w->parentWidget()) {
        // A parent reached here may already be filtered as a child of the level above or below; Qt
        // keeps one installation per filter, so its events still arrive once.
        w->installEventFilter(this);
        watched_.emplace_back(w);
        for (QObject* child : w->children()) {
            if (child->isWidgetType()) {
                child->installEventFilter(this);
                watched_.emplace_back(child);
            }
        }
    }
}

void WholeSight::unwatch() {
    for (const QPointer<QObject>& o : watched_) {
        // Null when the object was destroyed after it was listed.
        if (o != nullptr) {
            o->removeEventFilter(this);
        }
    }
    watched_.clear();
}

bool WholeSight::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::ZOrderChange:
    case QEvent::ParentChange:
    case QEvent::ChildAdded:
    case QEvent::ChildRemoved:
    case QEvent::WindowStateChange:
        stale_ = true;
        emit changed();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace norlo
