#pragma once
// Whether the desktop application has a display to open. Without one Qt aborts with a core dump; a person
// who typed `norlo` over ssh deserves one plain line instead.

#include <functional>
#include <optional>
#include <string>

namespace norlo {

struct DisplayCheck {
    using Environment = std::function<std::optional<std::string>(const char*)>;

    // Absent when a display can be had: DISPLAY or WAYLAND_DISPLAY is set, or QT_QPA_PLATFORM names a
    // platform (offscreen, vnc, …) that needs none. Otherwise the line to print.
    static std::optional<std::string> problem(const Environment& environment);
};

} // namespace norlo
