#pragma once
// Which chassis to draw: family names and aliases for previews, and the machine's model identifier.

#include <optional>
#include <string>
#include <string_view>

#include "NorloCore/ChassisFamily.h"

namespace norlo {

struct ChassisSelection {
    // A lower-cased, trimmed name or alias ("mbp", "chin", "macstudio", …) to its family; the comparison
    // is exact, so callers lower-case and trim first. None for the empty text or an unknown name.
    static std::optional<ChassisFamily> family(std::string_view named);

    // What NORLO_XRAY asks for: "all" shows the chassis picker; a family name previews that family.
    struct Request {
        bool showsPicker = false;
        std::optional<ChassisFamily> preview{};
        bool operator==(const Request&) const = default;
    };
    // The text trimmed of blanks and tabs at both ends (line breaks stay) and lower-cased.
    static std::string normalizedName(std::string_view raw);
    static Request request(std::string_view raw);

    // The machine's model identifier ("hw.model"), none when it cannot be read or is empty. It reads the
    // system, so it is defined in norlo_smc (NorloSMC/SystemInfo.cpp); link that library to call it.
    static std::optional<std::string> hardwareIdentifier();
};

} // namespace norlo
