/*
 * Works out the header card's texts and proportions from the values passed in, keeping nothing
 * between calls. The boost functions answer for the idle case themselves and hand a running lease
 * to BoostRules. The bar functions turn a value that is not a number into an empty bar.
 */
#include "Norlo/GUI/Panel/HeaderCardRules.h"

#include <algorithm>
#include <cmath>

#include "Norlo/AppCore/Model/SheetModel.h"
#include "NorloCore/Localization.h"
#include "NorloCore/NumberFormat.h"

namespace norlo {

std::string PillRules::caption(const BoostState& state) {
    if (!state.leaseActive) {
        return L("Boost");
    }
    return BoostRules::caption(state);
}

std::string PillRules::spokenLabel(const BoostState& state) {
    if (!state.leaseActive) {
        return L("Boost all fans for 60 seconds");
    }
    return BoostRules::spokenLabel(state);
}

double PillRules::ringFraction(const BoostState& state) {
    if (!state.leaseActive) {
        return 0;
    }
    return BoostRules::ringFraction(state);
}

double PillRules::verticalPadding(bool leaseActive, bool reduceMotion) {
    return !leaseActive && reduceMotion ? 9 : 5;
}

std::string PillRules::presetName(const std::optional<FanPreset>& preset) {
    return preset ? displayName(*preset) : std::string("Custom");
}

std::string PillRules::presetSpeed(const SheetModel& model) {
    return formatRPM(model.curve().rpm(model.displayTemp()));
}

double AverageBarRules::fraction(double averageRpm, double hardwareMin, double rpmMax) {
    const double span = rpmMax - hardwareMin;
    const double above = averageRpm - hardwareMin;
    if (std::isnan(above) || std::isnan(span)) {
        return 0;
    }
    // An axis of no height (or one upside down) has no inside: full above its minimum, empty otherwise.
    if (span <= 0) {
        return above > 0 ? 1 : 0;
    }
    // With a minimum of 1200 and a top of 5200, 2200 gives 1000 / 4000 = 0.25, and 6000 gives 1.2,
    // cut to 1. Infinity over infinity is not a number, fails the comparison and becomes 0.
    const double f = above / span;
    return f >= 0 ? std::min(f, 1.0) : 0;
}

double AverageBarRules::fillWidth(double fraction, double areaWidth) {
    // A fraction of 0.05 in an area 300 wide gives 15, which the stub raises to 20.
    const double w = std::max(areaWidth, 0.0) * (std::isfinite(fraction) ? fraction : 0.0);
    return std::max(w, stub);
}

std::string AverageBarRules::speedText(double averageRpm) {
    return L("%@ RPM", {formatRPM(averageRpm)});
}

} // namespace norlo
