#pragma once
// The desktop entry that lists Norlo in application launchers and makes it the handler of norlo:// URLs.

#include <string>

namespace norlo {

struct DesktopEntry {
    static constexpr const char* fileName = "norlo.desktop";

    // The entry's text for an executable path.
    static std::string text(const std::string& executablePath);
    // "$XDG_DATA_HOME/applications/norlo.desktop" (default ~/.local/share); empty without a home.
    static std::string standardPath();
    // Writes the entry when it is missing or names another executable; false when it could not be written.
    static bool ensure(const std::string& path, const std::string& executablePath);
};

} // namespace norlo
