#pragma once
// The application's version, compiled in from the build.

#include <string>

namespace norlo {

struct AppVersion {
    // "1.0.0": the project version.
    static std::string shortVersion();
};

} // namespace norlo
