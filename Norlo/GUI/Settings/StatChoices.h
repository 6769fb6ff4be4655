#pragma once
// Which readings the notch and menu-bar rows of the settings screen list, their labels, and how the
// menu-bar order changes when a chip is moved.

#include <map>
#include <set>
#include <string>
#include <vector>

#include "NorloCore/NotchLayout.h"

namespace norlo {

struct StatLabel {
    NotchStat stat;
    std::string label;
    bool operator==(const StatLabel&) const = default;
};

struct StatChoices {
    // Icon, thermal rail and temperature, then at most two fans named for the machine's fan count.
    static std::vector<StatLabel> statLabels(int fanCount);
    // The chip label: "Logo", "Rail", "Temp", or the short fan name (one fan is assumed when none).
    static std::string shortLabel(NotchStat stat, int fanCount);

    // The switched-on stats in the user's order, then switched-on stats the order lacks, in case order.
    static std::vector<NotchStat> visibleOrder(const std::vector<NotchStat>& order,
                                               const std::set<NotchStat>& shown);
    // The stored order after moving a visible stat by offset places: the visible stats moved, followed
    // by the switched-off stats of the old order, which keep their relative order.
    static std::vector<NotchStat> movedOrder(const std::vector<NotchStat>& order,
                                             const std::set<NotchStat>& shown, NotchStat stat, int by);

    // Shoulder segments are Left, Off, Right; a stat without an entry is off.
    static int shoulderPosition(const std::map<NotchStat, NotchSide>& assignment, NotchStat stat);
    static NotchSide shoulderSide(int position);
};

} // namespace norlo
