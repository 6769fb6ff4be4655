#pragma once
// An X-ray view's zoom flight: a spring carries the view-level scale from the drawing's zoom to the
// target, and on landing the drawing takes the zoom over again, for the newest flight only (one begun
// while another is still flying makes the older landing a no-op).

#include <QObject>

#include "Norlo/GUI/Xray/LaptopInspection.h"

class QWidget;

namespace norlo {

class SpringAnimation;

class XrayFlight : public QObject {
    Q_OBJECT
public:
    // The flight's spring; the inspection card and chrome come and go with the same one.
    static constexpr double response = 0.52;
    static constexpr double damping = 1.0;

    // The spring ticks only while `owner` is on screen.
    explicit XrayFlight(QWidget* owner);

    // Starts a flight to a zoom. Under reduce motion it lands at once. Returns true when the drawing's
    // zoom changed at the start (it must be redrawn): it landed at once, or a zoom other than 1 moved
    // from the drawing into the flight scale.
    bool fly(double target);
    // The landing of flight `generation`: the drawing takes the zoom over, unless a newer flight began.
    void land(int generation, double target);

    const ZoomFlight& state() const { return flight_; }
    bool isFlying() const { return flying_; }
    SpringAnimation& spring() const { return *spring_; }

signals:
    // The flight scale moved during a flight.
    void scaleChanged();
    // A flight landed: the drawing's zoom is the target's, the flight scale 1.
    void landed();

private:
    ZoomFlight flight_;
    SpringAnimation* spring_ = nullptr;
    bool flying_ = false;
    int landingGeneration_ = 0;
    double landingTarget_ = 1;
};

} // namespace norlo
