#pragma once
// The boost button's texts and the spin-up arc's motion, from the lease as the model reports it.

#include <optional>
#include <string>

namespace norlo {

class SheetModel;

struct BoostState {
    bool leaseActive = false;
    std::optional<std::string> leaseLabel; // localised: "Boost", "Held speed", "Held preset"
    bool held = false;
    bool waking = false;  // a lease runs and a fan is still spinning up
    double remaining = 0; // seconds left of a timed lease
    double fraction = 0;  // the model's leaseFraction

    static BoostState of(const SheetModel& model);
    bool showsLease() const { return leaseActive && leaseLabel.has_value(); }
};

struct BoostRules {
    static constexpr double boostSeconds = 60;
    static constexpr double height = 26;
    static constexpr double ringSize = 16;

    // The seconds on the button are rounded up; the spoken seconds are cut toward zero.
    static std::string caption(const BoostState& state);
    static std::string spokenLabel(const BoostState& state);
    // How much of the ring is drawn: the lease's share, none while waking, a full ring when idle.
    static double ringFraction(const BoostState& state);
};

struct SpinUpArcMotion {
    // Seconds between the Unix epoch and the 2001 reference date the arc's phase counts from.
    static constexpr double referenceDateOffset = 978307200;
    static constexpr double turnSeconds = 1.4;

    // The arc breathes between 16 % and 36 % of the circle.
    static double trim(double t);
    // One clockwise turn every 1.4 s, in degrees.
    static double angle(double t);
};

} // namespace norlo
