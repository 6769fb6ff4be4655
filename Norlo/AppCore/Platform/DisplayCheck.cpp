/*
 * Looks at three environment variables through a lookup the caller supplies, and returns either
 * nothing or the line to print.
 */
#include "Norlo/AppCore/Platform/DisplayCheck.h"

namespace norlo {

std::optional<std::string> DisplayCheck::problem(const Environment& environment) {
    auto set = [&](const char* name) {
        auto value = environment(name);
        // A variable set to an empty string counts as not set.
        return value && !value->empty();
    };
    if (set("DISPLAY") || set("WAYLAND_DISPLAY") || set("QT_QPA_PLATFORM")) {
        return std::nullopt;
    }
    return "norlo: no display to show Norlo on (neither DISPLAY nor WAYLAND_DISPLAY is set); start it in "
           "a desktop session, or headless with QT_QPA_PLATFORM=offscreen norlo";
}

} // namespace norlo
