/*
 * Carries a zoom on one spring: fly() books a flight and starts the spring, each value it reports
 * becomes the flight scale, and land() gives the zoom back. The spring's signal is acted on only
 * while flying_ is set, so the jumps that place the spring pass unnoticed.
 */
#include "Norlo/GUI/Xray/XrayFlight.h"

#include <QWidget>

#include "Norlo/GUI/Kit/Motion.h"

namespace norlo {

XrayFlight::XrayFlight(QWidget* owner) : QObject(owner) {
    spring_ = new SpringAnimation(owner, response, damping);
    spring_->jumpTo(1);
    connect(spring_, &SpringAnimation::valueChanged, this, [this](double v) {
        if (!flying_) {
            return;
        }
        flight_.flightScale = v;
        emit scaleChanged();
        if (spring_->isSettled()) {
            // Cleared before land(), whose jump back to 1 could otherwise re-enter this handler.
            flying_ = false;
            land(landingGeneration_, landingTarget_);
        }
    });
}

bool XrayFlight::fly(double target) {
    const double zoomBefore = flight_.drawZoom;
    const auto start = flight_.begin(target, reduceMotion());
    if (start.immediate) {
        flying_ = false;
        spring_->jumpTo(1);
        emit landed();
        return true;
    }
    landingGeneration_ = start.generation;
    landingTarget_ = target;
    flying_ = false;
    spring_->jumpTo(start.from);
    flying_ = true;
    spring_->setTarget(target);
    // If setTarget() already landed the flight through the signal, flying_ is false here and it is
    // not landed twice.
    if (flying_ && spring_->isSettled()) {
        // Already there (or jumped there, the owner being off screen): no change of value will announce
        // the landing.
        flying_ = false;
        land(start.generation, target);
    }
    return flight_.drawZoom != zoomBefore;
}

void XrayFlight::land(int generation, double target) {
    if (flight_.land(generation, target)) {
        spring_->jumpTo(1);
        emit landed();
    }
}

} // namespace norlo
