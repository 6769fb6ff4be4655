#pragma once
// The two colour sets every view draws with, and the shared colour constants.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <QColor>
#include <QGradientStops>
#include <QPalette>

#include "Norlo/AppCore/Settings/SettingsTypes.h"

namespace norlo {

class AppSettings;

struct Theme {
    QColor canvas;
    QColor card;
    QColor well;
    QColor plotWell;
    QColor chipBg;
    QColor textPrimary;
    QColor textSecondary;
    QColor accent;
    QColor accentSoft;
    QColor wheat;
    QColor hairline;
    QColor gridline;
    QColor dropLine;
    QColor pointFill;
    QColor onAccent;
    QColor cardShadow;
    QColor minLabel;
    QColor sidebar;
    QColor divider;
    QColor hot;
    QColor chassis;
    QColor chassis2;

    // Built once on first use.
    static const Theme& dark();
    static const Theme& light();
    static const Theme& of(bool darkScheme) { return darkScheme ? dark() : light(); }

    // The power and graphics-processor series of the history screen.
    static QColor powerViolet();
    static QColor gpuTeal();
    // Six colours for user-made charts.
    static const std::vector<QColor>& chartPalette();
    // The palette entry of any index, negative ones too: ((i mod 6) + 6) mod 6.
    static QColor chartColor(std::int64_t paletteIndex);
    // The curve editor's temperature ramp, leading to trailing edge.
    static const QGradientStops& rampStops();

    // An sRGB colour from 0-255 channels and an opacity.
    static QColor rgb(int r, int g, int b, double opacity = 1);

    // Whether views draw dark: NORLO_APPEARANCE "dark"/"light" (exactly) first, then the appearance
    // setting, then the palette's window colour (this Qt cannot ask the desktop for its scheme).
    static bool isDarkScheme(Appearance setting, const std::optional<std::string>& forced,
                             const QPalette& palette);
    // The same for the running application: the shared settings, the environment, the application palette.
    static bool isDarkScheme(const AppSettings& settings);
    static const Theme& current(const AppSettings& settings) { return of(isDarkScheme(settings)); }

    // A widget palette in this theme's colours.
    QPalette palette() const;

    bool operator==(const Theme&) const = default;
};

// The colour with its opacity scaled by `opacity` (0…1).
QColor withOpacity(QColor colour, double opacity);

// A colour of the theme, named by its role.
using ThemeRole = QColor Theme::*;

} // namespace norlo
