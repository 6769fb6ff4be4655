#pragma once
// The application icon: the mark on a rounded tile, tinted by the chosen style.

#include <QImage>

#include "Norlo/AppCore/Settings/IdentityStyles.h"

namespace norlo {

struct AppIcon {
    static constexpr int nominalPixels = 1024;
    // A size × size image.
    static QImage render(int size, AppIconStyle style);
};

} // namespace norlo
