#pragma once
// The drawing families of the chassis X-ray, chosen from the model identifier ("hw.model") and fan count.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace norlo {

enum class ChassisFamily { laptop, imacChin, miniSection, studioSection, neutral };

std::string_view toString(ChassisFamily family);
// Exactly the five raw values, case-sensitive.
std::optional<ChassisFamily> parseChassisFamily(std::string_view raw);

// A closed range of fan counts.
struct FanCountRange {
    int lower = 0;
    int upper = 0;
    bool contains(int n) const { return n >= lower && n <= upper; }
    bool operator==(const FanCountRange&) const = default;
};

struct ChassisFamilies {
    static constexpr std::array<ChassisFamily, 5> allCases = {
        ChassisFamily::laptop, ChassisFamily::imacChin, ChassisFamily::miniSection,
        ChassisFamily::studioSection, ChassisFamily::neutral};
};

// The fan counts a family is drawn with; none for `neutral`, which takes any count.
std::optional<FanCountRange> expectedFanCounts(ChassisFamily family);

struct ChassisFamilyRules {
    // An override wins unchecked. Otherwise the trimmed identifier is looked up exactly, then by prefix;
    // an unknown identifier, or a fan count outside the family's range, gives `neutral`.
    static ChassisFamily resolve(const std::optional<std::string>& identifier, int fanCount,
                                 std::optional<ChassisFamily> override = std::nullopt);
};

} // namespace norlo
