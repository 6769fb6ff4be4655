/*
 * Turns the argument list into one role by testing flags in a fixed order; the daemon role also
 * needs a user id that is a plain number other than 0.
 */
#include "NorloSMC/HelperMode.h"

#include <algorithm>
#include <charconv>

namespace norlo {

std::optional<uint32_t> HelperMode::strictUID(std::string_view text) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    uint32_t value = 0;
    auto res = std::from_chars(text.data(), text.data() + text.size(), value);
    if (res.ec != std::errc() || res.ptr != text.data() + text.size())
        return std::nullopt;
    return value;
}

HelperMode HelperMode::parse(const std::vector<std::string>& arguments) {
    auto has = [&](const char* word) {
        return std::find(arguments.begin(), arguments.end(), word) != arguments.end();
    };
    if (has(installFlag))
        return {Install{}};
    if (has(removeFlag))
        return {Remove{}};
    if (has(handBackFlag))
        return {HandBack{}};
    if (!has(flag))
        return {App{}};
    // Just the first --owner-uid counts, with the word right after it. When that word is missing,
    // signed, not a number or above 4294967295, the code falls through to the last message; "1000"
    // gives Helper{1000}.
    auto owner = std::find(arguments.begin(), arguments.end(), ownerFlag);
    if (owner != arguments.end() && owner + 1 != arguments.end()) {
        if (auto uid = strictUID(*(owner + 1))) {
            if (*uid == 0)
                return {Invalid{"--owner-uid 0 is not a login account"}};
            return {Helper{*uid}};
        }
    }
    return {Invalid{"--smc-helper needs --owner-uid <uid>"}};
}

} // namespace norlo
