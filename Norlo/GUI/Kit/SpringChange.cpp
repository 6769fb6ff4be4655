/*
 * Pins a widget to its old height while its content changes, then lets a spring carry the height
 * to what the new content asks for. A change saves the widget's own limits, runs the edit and
 * holds the old height; aim() measures on a later turn of the event loop and sets the target.
 * Spring values then pass through hold() until the spring settles and release() restores the
 * limits. While held_ is true the widget's limits are the spring's, so the saved pair must not be
 * overwritten.
 */
#include "Norlo/GUI/Kit/SpringChange.h"

#include <algorithm>
#include <cmath>

#include <QLayout>
#include <QTimer>

namespace norlo {

HeightSpring::HeightSpring(QWidget* widget, double response, double dampingFraction)
    : QObject(widget), widget_(widget), spring_(new SpringAnimation(widget, response, dampingFraction)) {
    spring_->setParent(this);
    connect(spring_, &SpringAnimation::valueChanged, this, [this](double value) {
        if (!spring_->isSettled()) {
            hold(value);
        } else if (!measuring_) {
            // A settled value that comes between a change and its measurement must not end the
            // hold, so measuring_ keeps it from getting here.
            release();
        }
    });
}

HeightSpring* HeightSpring::of(QWidget* widget, double response, double dampingFraction) {
    if (auto* existing = widget->findChild<HeightSpring*>(QString(), Qt::FindDirectChildrenOnly)) {
        return existing;
    }
    return new HeightSpring(widget, response, dampingFraction);
}

int HeightSpring::naturalHeight() const {
    if (widget_->hasHeightForWidth()) {
        return widget_->heightForWidth(widget_->width());
    }
    if (QLayout* layout = widget_->layout()) {
        // Drops the layout's cached hints, which may still describe the content before the change.
        layout->invalidate();
        return layout->totalSizeHint().height();
    }
    return widget_->sizeHint().height();
}

void HeightSpring::change(const std::function<void()>& change) {
    if (!widget_) {
        return;
    }
    // A change in mid-movement goes on from the spring's present value: at 140 on the way from 100
    // to 200, it starts at 140.
    const double before = held_ ? spring_->value() : double(widget_->height());
    if (!held_) {
        minimum_ = widget_->minimumHeight();
        maximum_ = widget_->maximumHeight();
    }
    if (change) {
        change();
    }
    if (reduceMotion() || !isOnScreen(widget_)) {
        spring_->jumpTo(spring_->value());
        release();
        return;
    }
    // Rows added by the change are shown by their layout a moment later: measure then, holding the old
    // height meanwhile.
    measuring_ = true;
    spring_->jumpTo(before);
    hold(before);
    QTimer::singleShot(0, this, &HeightSpring::aim);
}

void HeightSpring::aim() {
    measuring_ = false;
    if (!widget_ || !held_) {
        return;
    }
    // Clamped to the saved limits, as the widget's current minimum and maximum both equal the held
    // height.
    const int after = std::clamp(naturalHeight(), minimum_, maximum_);
    spring_->setTarget(after);
    // When the new height equals the old one there is no movement to wait for, so the hold ends
    // here.
    if (spring_->isSettled()) {
        release();
    }
}

void HeightSpring::hold(double height) {
    if (!widget_) {
        return;
    }
    held_ = true;
    const int h = std::max(0, int(std::lround(height)));
    widget_->setFixedHeight(h);
    emit heightChanged(h);
}

void HeightSpring::release() {
    if (!widget_ || !held_) {
        return;
    }
    held_ = false;
    widget_->setMinimumHeight(minimum_);
    widget_->setMaximumHeight(maximum_);
    widget_->updateGeometry();
    emit heightChanged(naturalHeight());
}

void changeInsideSpring(QWidget* widget, const std::function<void()>& change) {
    if (widget == nullptr) {
        if (change) {
            change();
        }
        return;
    }
    HeightSpring::of(widget)->change(change);
}

} // namespace norlo
