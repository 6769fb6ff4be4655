/*
 * Turns one snapshot of the model's lease into the button's caption, its spoken label and the
 * share of the ring to draw. Both texts test for no lease to show, then waking, then held, then
 * the countdown, so an earlier case hides the later ones. The arc's motion depends on time alone.
 */
#include "Norlo/GUI/Kit/BoostRules.h"

#include <algorithm>
#include <cmath>

#include "Norlo/AppCore/Model/SheetModel.h"
#include "NorloCore/Localization.h"
#include "NorloCore/SaturatingInt.h"

namespace norlo {

BoostState BoostState::of(const SheetModel& model) {
    BoostState s;
    s.leaseActive = model.leaseActive();
    s.leaseLabel = model.leaseLabel();
    s.held = model.leaseIsHeld();
    s.waking = s.leaseActive && model.spinUp().isPending();
    s.remaining = model.lease() ? model.lease()->remaining : 0;
    s.fraction = model.leaseFraction();
    return s;
}

std::string BoostRules::caption(const BoostState& s) {
    if (!s.showsLease()) {
        return L("Boost 60 s");
    }
    if (s.waking) {
        return L("Waking fans\xE2\x80\xA6");
    }
    if (s.held) {
        return *s.leaseLabel;
    }
    return L("%@ s", {integerText(s.remaining, Rounding::up)});
}

std::string BoostRules::spokenLabel(const BoostState& s) {
    if (!s.showsLease()) {
        return L("Boost every fan to maximum for 60 seconds");
    }
    if (s.waking) {
        return L("Waking the fans, click to take back");
    }
    if (s.held) {
        return L("%@ until told otherwise, click to take back", {*s.leaseLabel});
    }
    return Lcount("%@ seconds remaining, click to take back",
                  saturatingInt(s.remaining, Rounding::towardZero),
                  {integerText(s.remaining, Rounding::towardZero)});
}

double BoostRules::ringFraction(const BoostState& s) {
    // Only leaseActive counts here: an active lease without a label gets the idle texts but its
    // own share of the ring.
    if (!s.leaseActive) {
        return 1;
    }
    if (s.waking) {
        return 0;
    }
    // std::clamp would let NaN through, so finiteness is tested first.
    return std::isfinite(s.fraction) ? std::clamp(s.fraction, 0.0, 1.0) : 0;
}

double SpinUpArcMotion::trim(double t) {
    return 0.26 + 0.1 * std::sin(2.2 * t);
}

double SpinUpArcMotion::angle(double t) {
    double turns = t / turnSeconds;
    // At t = 3.5 there are 2.5 turns behind, which gives 180 degrees; floor keeps a negative t in
    // range too.
    return (turns - std::floor(turns)) * 360;
}

} // namespace norlo
