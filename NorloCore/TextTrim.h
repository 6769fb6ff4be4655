#pragma once
// Trimming white space (blanks, tabs, line breaks) off machine-provided text.

#include <string_view>

namespace norlo {

inline constexpr std::string_view whitespaceChars = " \t\n\r\f\v";

inline std::string_view trimWhitespace(std::string_view s) {
    auto b = s.find_first_not_of(whitespaceChars);
    if (b == std::string_view::npos) {
        return {};
    }
    return s.substr(b, s.find_last_not_of(whitespaceChars) - b + 1);
}

} // namespace norlo
