/*
 * Keeps one registration with the model in step with whether a view can be seen. Events from the
 * view and its window, and the callback given to WindowSight, all lead to update(), which works
 * out the state anew and tells the model only when it has changed.
 */
#include "Norlo/GUI/Kit/ShowsDisplayValues.h"

#include <QEvent>
#include <QWidget>

#include "Norlo/AppCore/Model/SheetModel.h"
#include "Norlo/GUI/Kit/Motion.h"
#include "Norlo/GUI/Kit/WindowSight.h"

namespace norlo {

ShowsDisplayValues::ShowsDisplayValues(QWidget* view, SheetModel& model)
    : QObject(view), view_(view), model_(&model) {
    view->installEventFilter(this);
    update();
}

ShowsDisplayValues::~ShowsDisplayValues() {
    // Gives back a registration still held; model_ is a QPointer and reads null if the model went
    // first.
    if (registered_ && model_) {
        model_->removeDisplayViewer();
    }
}

bool ShowsDisplayValues::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::WindowStateChange:
    case QEvent::ParentChange:
        update();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void ShowsDisplayValues::update() {
    // The window may change when the view is reparented: watch the current one for minimising.
    QWidget* window = view_ ? view_->window() : nullptr;
    if (window != window_) {
        // When the view is its own window, the constructor's filter must stay, or its show and
        // hide events would be lost.
        if (window_ && window_ != view_) {
            window_->removeEventFilter(this);
        }
        window_ = window;
        if (window_ && window_ != view_) {
            window_->installEventFilter(this);
        }
    }
    if (view_ && view_->isVisible()) {
        WindowSight::follow(view_, sight_, this, [this] { update(); });
    }
    const bool shown = view_ && isSeen(view_);
    // Comparing with registered_ keeps additions and removals paired, however many events arrive.
    if (shown == registered_ || !model_) {
        return;
    }
    registered_ = shown;
    if (shown) {
        model_->addDisplayViewer();
    } else {
        model_->removeDisplayViewer();
    }
}

} // namespace norlo
