/*
 * Turns free text into a preview request. request normalises the text once, checks for "all", and
 * hands anything else to family, which expects text already in that form.
 */
#include "NorloCore/ChassisSelection.h"

#include <utility>

namespace norlo {

std::optional<ChassisFamily> ChassisSelection::family(std::string_view named) {
    using enum ChassisFamily;
    static constexpr std::pair<std::string_view, ChassisFamily> aliases[] = {
        {"laptop", laptop},
        {"macbook", laptop},
        {"mbp", laptop},
        {"air", laptop},
        {"imac", imacChin},
        {"imacchin", imacChin},
        {"chin", imacChin},
        {"mini", miniSection},
        {"macmini", miniSection},
        {"minisection", miniSection},
        {"studio", studioSection},
        {"macstudio", studioSection},
        {"studioplan", studioSection},
        {"neutral", neutral},
        {"unknown", neutral},
        {"generic", neutral},
    };
    if (named.empty()) {
        return std::nullopt;
    }
    // Aliases are tried before the families' own names, so an alias would win if the two ever
    // clashed.
    for (const auto& [alias, f] : aliases) {
        if (alias == named) {
            return f;
        }
    }
    for (ChassisFamily f : ChassisFamilies::allCases) {
        std::string raw(toString(f));
        // The argument is already lower-case, so the family name must be lowered too or one
        // containing capitals could never match. Only A to Z change, independent of the locale.
        for (char& c : raw) {
            if (c >= 'A' && c <= 'Z') {
                c = char(c - 'A' + 'a');
            }
        }
        if (raw == named) {
            return f;
        }
    }
    return std::nullopt;
}

std::string ChassisSelection::normalizedName(std::string_view raw) {
    const auto b = raw.find_first_not_of(" \t");
    if (b == std::string_view::npos) {
        return {};
    }
    // For " MBP\t", b is 1 and the last kept character is at 3, so 3 characters remain and the
    // result is "mbp".
    std::string text(raw.substr(b, raw.find_last_not_of(" \t") - b + 1));
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = char(c - 'A' + 'a');
        }
    }
    return text;
}

ChassisSelection::Request ChassisSelection::request(std::string_view raw) {
    const std::string name = normalizedName(raw);
    if (name == "all") {
        return {true, std::nullopt};
    }
    // Empty or unknown text ends here with neither picker nor preview.
    return {false, family(name)};
}

} // namespace norlo
