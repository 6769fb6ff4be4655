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
    for (const auto& [alias, f] : aliases) {
        if (alias == named) {
            return f;
        }
    }
    for (ChassisFamily f : ChassisFamilies::allCases) {
        std::string raw(toString(f));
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

} // namespace norlo
