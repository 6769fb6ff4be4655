#include "Norlo/GUI/Catalogue/ArtworkJobs.h"

#include <cstdio>

#include "Norlo/AppCore/Settings/AppSettings.h"
#include "Norlo/GUI/Catalogue/Snapshot.h"
#include "Norlo/GUI/Identity/DiskImageArt.h"
#include "Norlo/GUI/Identity/IconRenderer.h"
#include "Norlo/GUI/Identity/IconTheme.h"
#include "Norlo/GUI/Identity/Lockup.h"
#include "NorloCore/Localization.h"

namespace norlo {

int ArtworkJobs::run(std::string_view which, const std::string& folder) {
    if (which == "NORLO_EXPORT_ICON") {
        return IconRenderer::exportTo(folder, AppSettings::shared().appIcon()) ? 0 : 1;
    }
    if (which == "NORLO_EXPORT_DMG_BACKGROUND") {
        return DiskImageArt::exportTo(folder) ? 0 : 1;
    }
    if (which == "NORLO_EXPORT_LOCKUP") {
        return LockupArt::exportTo(folder) ? 0 : 1;
    }
    if (which == "NORLO_SNAPSHOT") {
        // The pictures and the window screens' file names are in the interface language the user chose.
        Localization::apply(AppSettings::shared().language());
        return Snapshot::run(folder);
    }
    if (which == "NORLO_EXPORT_ICON_THEME") {
        // An empty value is the working folder, as for the other exports: never the root.
        return IconTheme::install(folder.empty() ? "." : folder, AppSettings::shared().appIcon()) >= 0 ? 0
                                                                                                       : 1;
    }
    std::fprintf(stderr, "norlo: %.*s is not an artwork job\n", int(which.size()), which.data());
    return 1;
}

} // namespace norlo
