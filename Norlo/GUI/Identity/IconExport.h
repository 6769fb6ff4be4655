#pragma once
// Writes the application icon of a style as PNG files, one per common size.

#include <string>

#include "Norlo/AppCore/Settings/IdentityStyles.h"

namespace norlo {

struct IconExport {
    static constexpr int sizes[] = {16, 32, 64, 128, 256, 512, 1024};
    // Prints "icon assets written to <dir>"; a file that cannot be written is reported and skipped.
    static void exportTo(const std::string& directory, AppIconStyle style);
};

} // namespace norlo
