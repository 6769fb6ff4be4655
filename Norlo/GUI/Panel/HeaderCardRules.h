#pragma once
// What the header card shows, as values: the pill row's boost caption, spoken label and countdown ring,
// the preset pill's name and speed, and the average bar's fill.

#include <optional>
#include <string>

#include "Norlo/GUI/Kit/BoostRules.h"
#include "NorloCore/FanPreset.h"

namespace norlo {

class SheetModel;

struct PillRules {
    static constexpr double boostSeconds = 60;
    static constexpr double ringSize = 26;
    static constexpr double ringLine = 2;
    static constexpr double trackOpacity = 0.14;
    static constexpr double minimumBoostHeight = 34;

    // "Boost" with no lease, else the boost button's own caption ("Waking fans…", the held lease's
    // label, or the seconds left rounded up).
    static std::string caption(const BoostState& state);
    // The seconds are cut toward zero here, so 59.2 s reads "60 s" but is spoken as 59.
    static std::string spokenLabel(const BoostState& state);
    // Empty with no lease or while waking, full for a held lease, else the share left.
    static double ringFraction(const BoostState& state);
    // 9 points above and below only when the pill shows its caption alone (no ring) and no lease runs.
    static double verticalPadding(bool leaseActive, bool reduceMotion);
    // The built-in preset's name, or "Custom" (never translated) for anything else.
    static std::string presetName(const std::optional<FanPreset>& preset);
    // What the live curve asks for at the smoothed temperature, as grouped digits.
    static std::string presetSpeed(const SheetModel& model);
};

struct AverageBarRules {
    static constexpr double height = 20;
    static constexpr double radius = 10;
    static constexpr double stub = 20;

    // The average's place between the fan's minimum and the top of its axis, within 0…1; below the
    // minimum, or not a number, 0. An axis of no height is full above its minimum.
    static double fraction(double averageRpm, double hardwareMin, double rpmMax);
    // Never narrower than the stub, even in an area narrower than it.
    static double fillWidth(double fraction, double areaWidth);
    // "2,140 RPM"
    static std::string speedText(double averageRpm);
};

} // namespace norlo
