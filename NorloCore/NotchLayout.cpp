/*
 * Converts stats and sides to text and back, and deals the assigned stats out to the two
 * shoulders. Both parsers compare against toString(), so each name is written in one place, and an
 * unknown name gives nothing.
 */
#include "NorloCore/NotchLayout.h"

namespace norlo {

std::string_view toString(NotchStat stat) {
    switch (stat) {
    case NotchStat::icon:
        return "icon";
    case NotchStat::rail:
        return "rail";
    case NotchStat::temperature:
        return "temperature";
    case NotchStat::fan0:
        return "fan0";
    case NotchStat::fan1:
        return "fan1";
    }
    return "icon";
}

std::optional<NotchStat> parseNotchStat(std::string_view raw) {
    for (NotchStat s : NotchStats::allCases) {
        if (toString(s) == raw) {
            return s;
        }
    }
    return std::nullopt;
}

std::string_view toString(NotchSide side) {
    switch (side) {
    case NotchSide::left:
        return "left";
    case NotchSide::right:
        return "right";
    case NotchSide::off:
        return "off";
    }
    return "off";
}

std::optional<NotchSide> parseNotchSide(std::string_view raw) {
    // Sides have no list like allCases, so a new side must be added here by hand.
    for (NotchSide s : {NotchSide::left, NotchSide::right, NotchSide::off}) {
        if (toString(s) == raw) {
            return s;
        }
    }
    return std::nullopt;
}

NotchLayout::Shoulders NotchLayout::ordered(const std::map<NotchStat, NotchSide>& sides) {
    Shoulders out;
    // Walking allCases instead of the map makes that array decide the order: fan0 and icon on the
    // left with rail off gives left = icon, fan0.
    for (NotchStat stat : NotchStats::allCases) {
        auto it = sides.find(stat);
        if (it == sides.end()) {
            continue;
        }
        if (it->second == NotchSide::left) {
            out.left.push_back(stat);
        } else if (it->second == NotchSide::right) {
            out.right.push_back(stat);
        }
    }
    return out;
}

} // namespace norlo
