#pragma once
// The artwork jobs the executable runs instead of the application when one of their switches is set.

#include <string>
#include <string_view>

namespace norlo {

struct ArtworkJobs {
    // The switches in the order start-up looks at them. NORLO_EXPORT_ICON_THEME writes the icon as an icon
    // theme's tree (icons/hicolor/<n>x<n>/apps/norlo.png, every size a launcher asks for): what the
    // build installs beside the launcher entry.
    static constexpr const char* switches[] = {"NORLO_EXPORT_ICON", "NORLO_EXPORT_DMG_BACKGROUND",
                                               "NORLO_EXPORT_LOCKUP", "NORLO_SNAPSHOT",
                                               "NORLO_EXPORT_ICON_THEME"};

    // Runs the job of a switch with its value (the output folder) inside a running Qt application; returns
    // the exit status: 1 when an expected file is missing, else 0.
    static int run(std::string_view which, const std::string& folder);
};

} // namespace norlo
