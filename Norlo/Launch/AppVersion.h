#pragma once
// The version text the command line prints.

#include <string>

namespace norlo {

struct AppVersion {
    // "v" + the given version, or "dev" when there is none.
    static std::string shortFrom(const std::string& bundleVersion);
    // The build's own: "v" + the project version compiled in.
    static std::string shortVersion();
};

} // namespace norlo
