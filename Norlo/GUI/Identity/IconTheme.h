#pragma once
// The application icon in the user's icon theme, which the desktop entry names ("Icon=norlo"):
// $XDG_DATA_HOME/icons/hicolor/<n>x<n>/apps/norlo.png.

#include <string>

#include "Norlo/AppCore/Settings/IdentityStyles.h"

namespace norlo {

struct IconTheme {
    static constexpr int sizes[] = {16, 32, 48, 64, 128, 256, 512};
    static constexpr const char* iconName = "norlo";

    // $XDG_DATA_HOME when it is an absolute path, else ~/.local/share; empty without a home.
    static std::string dataHome();
    static std::string iconPath(const std::string& dataHome, int size);
    // Writes each size whose file is missing or differs from the icon of the style; returns how many files
    // were written, or -1 when one could not be.
    static int install(const std::string& dataHome, AppIconStyle style);
    // Deletes the icon of each size; returns how many files went, or -1 when one could not.
    static int remove(const std::string& dataHome);
};

} // namespace norlo
