/*
 * Picks a chassis family from a model identifier and checks it against the number of fans. resolve
 * tries an explicit override, then the exact model table, then the prefix list, and falls back to
 * neutral when the fan count does not suit the family found. parseChassisFamily searches by way of
 * toString, so a family's name is written in one place only.
 */
#include "NorloCore/ChassisFamily.h"

#include "NorloCore/TextTrim.h"

#include <unordered_map>
#include <utility>
#include <vector>

namespace norlo {

std::string_view toString(ChassisFamily family) {
    switch (family) {
    case ChassisFamily::laptop:
        return "laptop";
    case ChassisFamily::imacChin:
        return "imacChin";
    case ChassisFamily::miniSection:
        return "miniSection";
    case ChassisFamily::studioSection:
        return "studioSection";
    case ChassisFamily::neutral:
        return "neutral";
    }
    // Reached only by a value outside the enumerators; the switch has no default, so compilers can
    // warn when a new family is not handled.
    return "neutral";
}

std::optional<ChassisFamily> parseChassisFamily(std::string_view raw) {
    for (ChassisFamily f : ChassisFamilies::allCases) {
        if (toString(f) == raw) {
            return f;
        }
    }
    return std::nullopt;
}

std::optional<FanCountRange> expectedFanCounts(ChassisFamily family) {
    switch (family) {
    case ChassisFamily::laptop:
        // The range begins at 0, so a laptop without fans keeps its family.
        return FanCountRange{0, 2};
    case ChassisFamily::imacChin:
        return FanCountRange{1, 2};
    case ChassisFamily::miniSection:
        return FanCountRange{1, 1};
    case ChassisFamily::studioSection:
        return FanCountRange{2, 2};
    case ChassisFamily::neutral:
        // Neutral has no expected count, so resolve skips the fan check for it.
        return std::nullopt;
    }
    return std::nullopt;
}

namespace {

using enum ChassisFamily;

// Built once, on the first call. The keys are views of string literals, which live as long as the
// program; a view of a temporary string would dangle here.
const std::unordered_map<std::string_view, ChassisFamily>& modelTable() {
    static const std::unordered_map<std::string_view, ChassisFamily> table = [] {
        const std::vector<std::pair<ChassisFamily, std::vector<std::string_view>>> groups = {
            {laptop,
             {"Mac14,2", "Mac14,15", "Mac15,12", "Mac15,13", "Mac16,12", "Mac16,13", "Mac14,7",  "Mac14,5",
              "Mac14,9", "Mac14,6",  "Mac14,10", "Mac15,3",  "Mac15,6",  "Mac15,8",  "Mac15,10", "Mac15,7",
              "Mac15,9", "Mac15,11", "Mac16,1",  "Mac16,6",  "Mac16,8",  "Mac16,7",  "Mac16,5"}},
            {miniSection, {"Mac14,3", "Mac14,12", "Mac16,10", "Mac16,11"}},
            {studioSection, {"Mac13,1", "Mac13,2", "Mac14,13", "Mac14,14", "Mac15,14", "Mac16,9"}},
            {imacChin, {"Mac15,4", "Mac15,5", "Mac16,2", "Mac16,3"}},
            {neutral, {"Mac14,8"}},
        };
        std::unordered_map<std::string_view, ChassisFamily> t;
        for (const auto& [family, ids] : groups) {
            for (std::string_view id : ids) {
                // emplace keeps the first entry, so an identifier listed under two families would
                // stay with the earlier group.
                t.emplace(id, family);
            }
        }
        return t;
    }();
    return table;
}

// Tried in order: the longer prefix of a pair comes first ("MacBookPro" before "MacBook").
constexpr std::pair<std::string_view, ChassisFamily> prefixes[] = {
    {"MacBookPro", laptop}, {"MacBookAir", laptop}, {"MacBook", laptop}, {"Macmini", miniSection},
    {"iMacPro", imacChin},  {"iMac", imacChin},     {"MacPro", neutral},
};

} // namespace

ChassisFamily ChassisFamilyRules::resolve(const std::optional<std::string>& identifier, int fanCount,
                                          std::optional<ChassisFamily> override) {
    // An override is returned as it is, even when the fan count contradicts it.
    if (override) {
        return *override;
    }
    std::string_view id = trimWhitespace(identifier ? std::string_view(*identifier) : std::string_view());
    if (id.empty()) {
        return neutral;
    }
    ChassisFamily family = neutral;
    if (auto it = modelTable().find(id); it != modelTable().end()) {
        family = it->second;
    } else {
        // Identifiers such as "Mac14,2" match none of these prefixes, so a model of that form
        // needs a table entry or stays neutral.
        for (const auto& [prefix, f] : prefixes) {
            if (id.starts_with(prefix)) {
                family = f;
                break;
            }
        }
    }
    auto range = expectedFanCounts(family);
    // "Mac14,3" finds miniSection, which expects exactly one fan; reported with two, it resolves
    // to neutral.
    if (range && !range->contains(fanCount)) {
        return neutral;
    }
    return family;
}

} // namespace norlo
