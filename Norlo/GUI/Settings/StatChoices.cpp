/*
 * Works out which stats the settings rows list, what they are called and how their order changes,
 * as plain functions over the values passed in. visibleOrder() turns a stored order and a set of
 * shown stats into the list on screen, and movedOrder() builds on it to give the next order to
 * store. The shoulder functions translate between a side and a segment index.
 */
#include "Norlo/GUI/Settings/StatChoices.h"

#include <algorithm>

#include "NorloCore/Localization.h"
#include "NorloCore/Reorder.h"
#include "NorloCore/SensorNaming.h"

namespace norlo {

namespace {

std::string fanName(int index, int fanCount) {
    return SensorNaming::display(SensorNaming::fanCanonical(index, fanCount));
}

bool contains(const std::vector<NotchStat>& list, NotchStat stat) {
    return std::find(list.begin(), list.end(), stat) != list.end();
}

} // namespace

std::vector<StatLabel> StatChoices::statLabels(int fanCount) {
    std::vector<StatLabel> pairs{{NotchStat::icon, L("Icon")},
                                 {NotchStat::rail, L("Thermal rail")},
                                 {NotchStat::temperature, L("Temperature")}};
    // No fans gives three entries, one fan gives four, and two or more give five.
    if (fanCount > 0) {
        pairs.push_back({NotchStat::fan0, fanName(0, fanCount)});
    }
    if (fanCount >= 2) {
        pairs.push_back({NotchStat::fan1, fanName(1, fanCount)});
    }
    return pairs;
}

std::string StatChoices::shortLabel(NotchStat stat, int fanCount) {
    // Naming needs a count of at least one, so a fan count of 0 asks for fan 0 of 1.
    const int count = std::max(fanCount, 1);
    switch (stat) {
    case NotchStat::icon:
        return L("Logo");
    case NotchStat::rail:
        return L("Rail");
    case NotchStat::temperature:
        return L("Temp");
    case NotchStat::fan0:
        return SensorNaming::shortFanDisplay(SensorNaming::fanCanonical(0, count));
    case NotchStat::fan1:
        return SensorNaming::shortFanDisplay(SensorNaming::fanCanonical(1, count));
    }
    return {};
}

// Repeats in the stored order are dropped at their second appearance. With order fan0, icon and
// shown icon, rail, fan0, the first loop gives fan0, icon and the second adds rail.
std::vector<NotchStat> StatChoices::visibleOrder(const std::vector<NotchStat>& order,
                                                 const std::set<NotchStat>& shown) {
    std::vector<NotchStat> visible;
    for (NotchStat stat : order) {
        if (shown.count(stat) != 0 && !contains(visible, stat)) {
            visible.push_back(stat);
        }
    }
    for (NotchStat stat : NotchStats::allCases) {
        if (shown.count(stat) != 0 && !contains(visible, stat)) {
            visible.push_back(stat);
        }
    }
    return visible;
}

// The offset counts visible stats only. With order icon, rail, fan0, temperature and rail hidden,
// moving temperature by -1 gives icon, temperature, fan0, and then rail is appended.
std::vector<NotchStat> StatChoices::movedOrder(const std::vector<NotchStat>& order,
                                               const std::set<NotchStat>& shown, NotchStat stat, int by) {
    std::vector<NotchStat> moved = Reorder::moving(visibleOrder(order, shown), stat, by);
    std::vector<NotchStat> result = moved;
    for (NotchStat kept : order) {
        if (!contains(moved, kept) && !contains(result, kept)) {
            result.push_back(kept);
        }
    }
    return result;
}

int StatChoices::shoulderPosition(const std::map<NotchStat, NotchSide>& assignment, NotchStat stat) {
    auto found = assignment.find(stat);
    if (found == assignment.end()) {
        return 1;
    }
    switch (found->second) {
    case NotchSide::left:
        return 0;
    case NotchSide::right:
        return 2;
    case NotchSide::off:
        return 1;
    }
    return 1;
}

// Reverses shoulderPosition() for 0, 1 and 2. Any other index also yields the right side.
NotchSide StatChoices::shoulderSide(int position) {
    if (position == 0) {
        return NotchSide::left;
    }
    return position == 1 ? NotchSide::off : NotchSide::right;
}

} // namespace norlo
