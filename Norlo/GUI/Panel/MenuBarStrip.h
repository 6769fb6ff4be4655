#pragma once
// What the status item shows: the chosen readings in the chosen order, as plain values, so the image is
// redrawn only when one of them changes.

#include <array>
#include <set>
#include <string>
#include <vector>

#include "Norlo/AppCore/Settings/IdentityStyles.h"
#include "Norlo/AppCore/Settings/SettingsTypes.h"
#include "NorloCore/NotchLayout.h"
#include "NorloCore/TemperatureUnit.h"

namespace norlo {

class AppSettings;
class SheetModel;

// The switched-on stats in the saved order, then those missing from it in case order.
std::vector<NotchStat> orderedMenuBarStats(const std::vector<NotchStat>& order,
                                           const std::set<NotchStat>& shown);

struct ThermalRail {
    static constexpr double width = 74;
    static constexpr double height = 12;
    static constexpr double trackHeight = 6;
    static constexpr double knobWidth = 6;
    static constexpr double radius = 3;
    static constexpr double emptyAt = 30; // °C
    static constexpr double fullAt = 100; // °C
    static constexpr double darkColorfulOpacity = 0.85;

    // 0 at 30 °C and below, 1 at 100 °C and above; a reading that is not a number counts as empty.
    static double fraction(double celsius);
    // The knob's leading edge from the rail's: its centre sits on the fill point.
    static double knobOffset(double celsius) { return fraction(celsius) * width - knobWidth / 2; }
};

struct MenuBarStripContent {
    std::vector<NotchStat> stats;
    std::vector<std::string> texts; // one per stat; empty for the mark and the rail
    double railFraction = 0;
    bool colorfulIcon = false;
    bool colorfulRail = false;
    MarkStyle markStyle = MarkStyle::blades;
    bool usesTemplate = true; // drawn in one ink the bar tints, rather than in its own colours

    bool operator==(const MenuBarStripContent&) const = default;

    // The text of a text stat, "" for the others.
    std::string text(NotchStat stat) const;
    bool shows(NotchStat stat) const;

    static MenuBarStripContent of(const SheetModel& model, const AppSettings& settings);
};

// The readings behind a fan's entry: an em dash for a failed fan, else its display speed, else the
// primary fan's smoothed speed when the list is shorter.
std::string menuBarFanText(const SheetModel& model, int index);

} // namespace norlo
