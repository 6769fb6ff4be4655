/*
 * Moves numbers over time for widgets: a new target or start arms a timer, each tick measures the
 * time since the last one, advance() computes the value and valueChanged reports it.
 * SpringAnimation carries its velocity over to a new target, while EasedAnimation follows a curve
 * for a set duration. Both go straight to the end value when reduced motion is asked for or the
 * owner is not on screen.
 */
#include "Norlo/GUI/Kit/Motion.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string_view>

#include <QEvent>

#include "Norlo/GUI/Kit/WindowSight.h"

namespace norlo {

namespace {

// -1: no override; 0 or 1: forced off or on.
int reduceMotionForced = -1;

bool environmentAsksReducedMotion() {
    // Read once, at the first call; changing the variable afterwards has no effect in this
    // process.
    static const bool asks = reduceMotionAsked(std::getenv("NORLO_REDUCE_MOTION"));
    return asks;
}

double frameSeconds() {
    return Motion::frameMilliseconds / 1000.0;
}

// Seconds since the last tick, bounded so a stalled event loop does not make a jump of the spring.
double elapsedSince(QElapsedTimer& clock) {
    // An invalid clock marks the first tick of a run, which counts as one nominal frame.
    double dt = clock.isValid() ? double(clock.nsecsElapsed()) / 1e9 : frameSeconds();
    clock.restart();
    // A stall of 3 s moves the animation by 0.1 s only.
    return std::clamp(dt, 0.001, 0.1);
}

// The damped oscillator solved in closed form, so a frame of any length lands exactly on the spring's curve
// (a numerical stepper drifts by a few percent at animation frame rates).
void stepExactly(Spring& spring, double target, double dt, double response, double damping) {
    if (!std::isfinite(dt) || dt <= 0 || !std::isfinite(damping) || damping <= 0) {
        spring.step(target, dt, response, damping);
        return;
    }
    if (!std::isfinite(response) || response <= 0 || !std::isfinite(spring.value) ||
        !std::isfinite(spring.velocity)) {
        spring = Spring{target, 0};
        return;
    }
    // The response is the period of the undamped spring in seconds: 0.5 gives an omega of about
    // 12.57.
    const double omega = 2 * std::numbers::pi / response;
    const double x0 = spring.value - target;
    const double v0 = spring.velocity;
    double x = 0;
    double v = 0;
    if (damping < 1) {
        const double wd = omega * std::sqrt(1 - damping * damping);
        const double decay = std::exp(-damping * omega * dt);
        // In each of the three cases the constants are chosen so that dt = 0 gives back x0 and v0,
        // which keeps the motion continuous from frame to frame.
        const double b = (v0 + damping * omega * x0) / wd;
        const double c = std::cos(wd * dt);
        const double s = std::sin(wd * dt);
        x = decay * (x0 * c + b * s);
        v = decay * ((b * wd - damping * omega * x0) * c - (x0 * wd + damping * omega * b) * s);
    } else if (damping == 1) {
        const double decay = std::exp(-omega * dt);
        const double b = v0 + omega * x0;
        x = decay * (x0 + b * dt);
        v = decay * (b - omega * (x0 + b * dt));
    } else {
        const double root = omega * std::sqrt(damping * damping - 1);
        const double r1 = -damping * omega + root;
        const double r2 = -damping * omega - root;
        const double c2 = (v0 - r1 * x0) / (r2 - r1);
        const double c1 = x0 - c2;
        x = c1 * std::exp(r1 * dt) + c2 * std::exp(r2 * dt);
        v = c1 * r1 * std::exp(r1 * dt) + c2 * r2 * std::exp(r2 * dt);
    }
    // Both must be small: a spring swinging through its target has no offset but still has speed.
    // Landing on the exact target with zero velocity is what lets advance() see the rest by plain
    // comparison.
    if (!std::isfinite(x) || !std::isfinite(v) ||
        (std::fabs(x) < Motion::restTolerance && std::fabs(v) < Motion::restTolerance)) {
        spring = Spring{target, 0};
        return;
    }
    spring = Spring{target + x, v};
}

} // namespace

bool reduceMotionAsked(const char* value) {
    // Unset, empty and "0" mean no; any other text means yes, even "false".
    return value != nullptr && !std::string_view(value).empty() && std::string_view(value) != "0";
}

bool reduceMotion() {
    if (reduceMotionForced >= 0) {
        return reduceMotionForced == 1;
    }
    return environmentAsksReducedMotion();
}

// Overrides nest by remembering the previous state, so they must end in the reverse order of their
// creation.
ReduceMotionOverride::ReduceMotionOverride(bool on) : previous_(reduceMotionForced) {
    reduceMotionForced = on ? 1 : 0;
}

ReduceMotionOverride::~ReduceMotionOverride() {
    reduceMotionForced = previous_;
}

bool isOnScreen(const QWidget* widget) {
    if (widget == nullptr || !widget->isVisible()) {
        return false;
    }
    const QWidget* window = widget->window();
    return window == nullptr || !window->isMinimized();
}

// Stricter than isOnScreen(), which the animations below use: a covered window does not cut them
// short.
bool isSeen(const QWidget* widget) {
    return isOnScreen(widget) && !WindowSight::isCovered(widget);
}

// ----- SpringAnimation -----

SpringAnimation::SpringAnimation(QWidget* owner, double response, double dampingFraction)
    : QObject(owner), owner_(owner), response_(response), damping_(dampingFraction) {
    timer_.setInterval(Motion::frameMilliseconds);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &SpringAnimation::tick);
    if (owner != nullptr) {
        owner->installEventFilter(this);
    }
}

void SpringAnimation::setTarget(double target) {
    if (!std::isfinite(target)) {
        return;
    }
    target_ = target;
    if (reduceMotion() || !isOnScreen(owner_)) {
        jumpTo(target);
        return;
    }
    if (spring_.value == target_ && spring_.velocity == 0) {
        // Sent back before it moved: at rest already, and settled now (no step would say so later, as no
        // step changes the value).
        timer_.stop();
        return;
    }
    // A running timer is left alone, so a new target in mid-flight bends the motion without a jump
    // in value or velocity.
    if (!timer_.isActive()) {
        clock_.invalidate();
        timer_.start();
    }
}

void SpringAnimation::jumpTo(double value) {
    if (!std::isfinite(value)) {
        return;
    }
    timer_.stop();
    target_ = value;
    bool changed = spring_.value != value;
    spring_ = Spring{value, 0};
    // Reported last, when the timer and the spring are settled, so a handler may set a new target.
    if (changed) {
        emit valueChanged(value);
    }
}

void SpringAnimation::advance(double dt) {
    double before = spring_.value;
    stepExactly(spring_, target_, dt, response_, damping_);
    // Stopped before the value is reported: a handler that sets a new target starts the timer
    // again, and a later stop would end that run.
    if (spring_.value == target_ && spring_.velocity == 0) {
        timer_.stop();
    }
    if (spring_.value != before) {
        emit valueChanged(spring_.value);
    }
}

void SpringAnimation::tick() {
    if (reduceMotion() || !isOnScreen(owner_)) {
        jumpTo(target_);
        return;
    }
    advance(elapsedSince(clock_));
}

bool SpringAnimation::eventFilter(QObject* watched, QEvent* event) {
    if (watched == owner_ && event->type() == QEvent::Hide && timer_.isActive()) {
        jumpTo(target_);
    }
    return QObject::eventFilter(watched, event);
}

// ----- EasedAnimation -----

EasedAnimation::EasedAnimation(QWidget* owner, double seconds, Curve curve)
    : QObject(owner), owner_(owner), seconds_(seconds), curve_(curve) {
    timer_.setInterval(Motion::frameMilliseconds);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &EasedAnimation::tick);
    if (owner != nullptr) {
        owner->installEventFilter(this);
    }
}

double EasedAnimation::ease(Curve curve, double progress) {
    // Progress that is not finite counts as complete, so the curve ends at its target.
    double t = std::clamp(std::isfinite(progress) ? progress : 1.0, 0.0, 1.0);
    switch (curve) {
    case Curve::linear:
        return t;
    case Curve::easeOut:
        return QEasingCurve(QEasingCurve::OutCubic).valueForProgress(t);
    case Curve::easeInOut:
        break;
    }
    return QEasingCurve(QEasingCurve::InOutCubic).valueForProgress(t);
}

// Sets out from the value shown now and takes the full duration again, even in mid-run.
void EasedAnimation::animateTo(double target) {
    start(value_, target);
}

void EasedAnimation::start(double from, double to) {
    if (!std::isfinite(from) || !std::isfinite(to)) {
        return;
    }
    from_ = from;
    to_ = to;
    elapsed_ = 0;
    // Written as a negation so that a NaN duration finishes at once too.
    if (reduceMotion() || !isOnScreen(owner_) || !(seconds_ > 0)) {
        finish();
        return;
    }
    if (value_ != from) {
        value_ = from;
        emit valueChanged(value_);
    }
    clock_.invalidate();
    timer_.start();
}

void EasedAnimation::jumpTo(double value) {
    if (!std::isfinite(value)) {
        return;
    }
    // Ends a run without emitting finished(), unlike finish().
    timer_.stop();
    from_ = to_ = value;
    if (value_ != value) {
        value_ = value;
        emit valueChanged(value_);
    }
}

void EasedAnimation::advance(double dt) {
    elapsed_ += std::max(0.0, dt);
    if (elapsed_ >= seconds_) {
        finish();
        return;
    }
    // Computed from the start rather than added up, so errors do not gather: linear from 10 to 20
    // over 0.4 s stands at 12.5 after 0.1 s.
    double next = from_ + (to_ - from_) * ease(curve_, elapsed_ / seconds_);
    if (next != value_) {
        value_ = next;
        emit valueChanged(value_);
    }
}

void EasedAnimation::finish() {
    timer_.stop();
    if (value_ != to_) {
        value_ = to_;
        emit valueChanged(value_);
    }
    // Emitted even when the value did not change, and after the timer has stopped, so a handler
    // can start the next run.
    emit finished();
}

void EasedAnimation::tick() {
    if (reduceMotion() || !isOnScreen(owner_)) {
        finish();
        return;
    }
    advance(elapsedSince(clock_));
}

bool EasedAnimation::eventFilter(QObject* watched, QEvent* event) {
    // Only a running animation is finished here; hiding an idle owner must not emit finished()
    // again.
    if (watched == owner_ && event->type() == QEvent::Hide && timer_.isActive()) {
        finish();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace norlo
