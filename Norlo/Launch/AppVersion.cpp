/*
 * Builds the printed version text, passing the compiled-in NORLO_VERSION through the same rule as
 * any other.
 */
#include "Norlo/Launch/AppVersion.h"

namespace norlo {

std::string AppVersion::shortFrom(const std::string& bundleVersion) {
    return bundleVersion.empty() ? std::string("dev") : "v" + bundleVersion;
}

std::string AppVersion::shortVersion() {
    return shortFrom(NORLO_VERSION);
}

} // namespace norlo
