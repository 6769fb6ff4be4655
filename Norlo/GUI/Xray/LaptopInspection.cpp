/*
 * Works out the state behind inspecting a fan: the zoom flight's two scales and the values and
 * labels shown for the fan. A flight starts in begin and ends in land, which must be given the
 * generation that begin returned, so that a completion overtaken by a newer flight changes
 * nothing. The card's values come from several per-fan lists read at one index, with a fallback
 * wherever a list is too short.
 */
#include "Norlo/GUI/Xray/LaptopInspection.h"

#include <algorithm>
#include <cmath>

#include "NorloCore/Localization.h"
#include "NorloCore/SensorNaming.h"

namespace norlo {

ZoomFlight::Start ZoomFlight::begin(double target, bool reduceMotion) {
    ++generation;
    if (target > 1) {
        hiRes = true;
    }
    if (reduceMotion) {
        drawZoom = target;
        flightScale = 1;
        hiRes = target > 1;
        return {generation, true, 1};
    }
    // A landed zoom moves into the flight scale: 2.2 × 1 becomes 1 × 2.2, so the product does not
    // jump. On the way back to 1, hiRes stays raised until land clears it.
    if (drawZoom != 1) {
        flightScale = drawZoom;
        drawZoom = 1;
    }
    return {generation, false, flightScale};
}

bool ZoomFlight::land(int flightGeneration, double target) {
    if (flightGeneration != generation) {
        return false;
    }
    drawZoom = target;
    flightScale = 1;
    if (target == 1) {
        hiRes = false;
    }
    return true;
}

double LaptopInspection::entry(const std::vector<double>& list, int index, double fallback) {
    return index >= 0 && static_cast<std::size_t>(index) < list.size() ? list[static_cast<std::size_t>(index)]
                                                                       : fallback;
}

double LaptopInspection::fraction(double shown, double minRPM, double maxRPM) {
    const double q = (shown - minRPM) / (maxRPM - minRPM);
    // Equal limits with the speed on them give 0/0, and std::clamp would hand the NaN back. A
    // speed above equal limits gives infinity, which clamps to 1.
    if (std::isnan(q)) {
        return 1;
    }
    return std::clamp(q, 0.0, 1.0);
}

std::optional<double> LaptopInspection::dragFraction(double x, double width) {
    // The negated comparison refuses a NaN width too. The quotient is not clamped: x = -10 on a
    // width of 200 gives -0.05.
    if (!(width > 0) || !std::isfinite(width) || !std::isfinite(x)) {
        return std::nullopt;
    }
    return x / width;
}

FanCardValues LaptopInspection::cardValues(const FanInfo& fan, bool failed,
                                           const std::vector<double>& displayRpms,
                                           const std::vector<SheetModel::Mode>& modes,
                                           const std::vector<double>& targets, int index) {
    FanCardValues v;
    v.failed = failed;
    v.display = entry(displayRpms, index);
    const bool hasMode = index >= 0 && static_cast<std::size_t>(index) < modes.size();
    v.mode = hasMode ? modes[static_cast<std::size_t>(index)] : SheetModel::Mode::automatic;
    v.commanded = hasMode && v.mode != SheetModel::Mode::automatic;
    // A commanded fan shows its target, or its displayed speed where the targets list has no entry
    // for it.
    v.shown = v.commanded ? entry(targets, index, v.display) : v.display;
    v.fraction = fraction(v.shown, fan.minRPM, fan.maxRPM);
    return v;
}

std::optional<FanCardValues> LaptopInspection::cardValues(const SheetModel& model, int index) {
    const auto fans = model.service().fans();
    if (index < 0 || static_cast<std::size_t>(index) >= fans.size()) {
        return std::nullopt;
    }
    return cardValues(fans[static_cast<std::size_t>(index)], model.isFanFailed(index), model.fanDisplayRpms(),
                      model.fanModes(), model.fanTargets(), index);
}

std::string LaptopInspection::fanWord(int fanCount, int index) {
    if (fanCount < 2) {
        return "FAN";
    }
    return index != 0 ? "RIGHT FAN" : "LEFT FAN";
}

std::string LaptopInspection::chromeTitle(int fanCount, int index) {
    return L("INSPECTING %@", {fanWord(fanCount, index)});
}

std::string LaptopInspection::plateLabel(int fanCount, int index) {
    // The count is capped at two, so three fans are labelled as a pair is.
    return SensorNaming::shortFanDisplay(SensorNaming::fanCanonical(index, std::min(fanCount, 2)));
}

} // namespace norlo
