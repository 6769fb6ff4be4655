/*
 * Turns canonical names into localised text, trying a family pattern first and a fixed name
 * second, and builds the canonical fan names that those lookups recognise.
 */
#include "NorloCore/SensorNaming.h"

#include <algorithm>

#include "NorloCore/Localization.h"

namespace norlo {

std::string SensorNaming::display(std::string_view name) {
    for (std::string_view family : families) {
        // "CPU core 3" is looked up as "CPU core %@" with "3" as its argument; a bare "Fan" has no
        // suffix and falls through to fixedNames.
        if (name.size() > family.size() && name.substr(0, family.size()) == family && name[family.size()] == ' ') {
            std::string key(family);
            key += " %@";
            return L(key, {std::string(name.substr(family.size() + 1))});
        }
    }
    if (std::find(fixedNames.begin(), fixedNames.end(), name) != fixedNames.end()) {
        return L(name);
    }
    return std::string(name);
}

std::string SensorNaming::fanCanonical(int index, int count) {
    if (count == 1) {
        return "Fan";
    }
    if (count == 2) {
        return index == 0 ? "Left fan" : "Right fan";
    }
    return "Fan " + std::to_string(index + 1);
}

std::string SensorNaming::shortFanDisplay(std::string_view name) {
    if (name == "Left fan") {
        return L("Left");
    }
    if (name == "Right fan") {
        return L("Right");
    }
    return display(name);
}

} // namespace norlo
