#pragma once
// The display name and the one-line description of each application-icon style.

#include <string>

#include "Norlo/AppCore/Settings/IdentityStyles.h"

namespace norlo {

struct AppIconTexts {
    static std::string label(AppIconStyle style);
    static std::string note(AppIconStyle style);
};

} // namespace norlo
