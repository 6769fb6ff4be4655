/*
 * Supplies the application's colours: a dark and a light set, a few shared chart colours, and the
 * decision which set applies. The two sets are built on first use and handed out by reference, so
 * later calls cost nothing. isDarkScheme() only answers the question and leaves it to the caller
 * to pick dark() or light(). palette() translates the chosen set into Qt's roles, so that standard
 * widgets match what views paint themselves.
 */
#include "Norlo/GUI/Kit/Theme.h"

#include <cstdlib>

#include <QGuiApplication>

#include "Norlo/AppCore/Settings/AppSettings.h"

namespace norlo {

// Channels are given from 0 to 255 and opacity from 0 to 1; 51 becomes 0.2.
QColor Theme::rgb(int r, int g, int b, double opacity) {
    return QColor::fromRgbF(float(r / 255.0), float(g / 255.0), float(b / 255.0), float(opacity));
}

// The named initialisers must follow the order in which Theme declares its fields, or the code
// does not compile. The three well colours share one value here but are separate fields, so one
// can change without the others.
const Theme& Theme::dark() {
    static const Theme theme{
        .canvas = rgb(12, 17, 22),
        .card = rgb(20, 28, 34),
        .well = rgb(26, 36, 43),
        .plotWell = rgb(26, 36, 43),
        .chipBg = rgb(26, 36, 43),
        .textPrimary = rgb(232, 240, 244),
        .textSecondary = rgb(138, 155, 166),
        .accent = rgb(79, 168, 222),
        .accentSoft = rgb(79, 168, 222, 0.16),
        .wheat = rgb(228, 179, 99),
        .hairline = rgb(255, 255, 255, 0.075),
        .gridline = rgb(255, 255, 255, 0.075),
        .dropLine = rgb(232, 240, 244, 0.35),
        .pointFill = rgb(20, 28, 34),
        .onAccent = rgb(4, 18, 27),
        .cardShadow = rgb(0, 0, 0, 0.35),
        .minLabel = rgb(228, 179, 99, 0.8),
        .sidebar = rgb(15, 22, 27),
        .divider = rgb(255, 255, 255, 0.075),
        .hot = rgb(224, 102, 75),
        .chassis = rgb(10, 15, 20),
        .chassis2 = rgb(17, 26, 33),
    };
    return theme;
}

// Mostly the dark set's counterpart, with thinner shadows and white cards. Two entries differ in
// kind: minLabel takes the secondary text colour instead of a faded wheat, and chassis2 keeps the
// same dark value as in the other set.
const Theme& Theme::light() {
    const QColor white(Qt::white);
    static const Theme theme{
        .canvas = rgb(237, 241, 243),
        .card = white,
        .well = rgb(241, 245, 247),
        .plotWell = rgb(241, 245, 247),
        .chipBg = rgb(241, 245, 247),
        .textPrimary = rgb(18, 28, 36),
        .textSecondary = rgb(99, 115, 126),
        .accent = rgb(30, 127, 184),
        .accentSoft = rgb(30, 127, 184, 0.14),
        .wheat = rgb(184, 132, 47),
        .hairline = rgb(14, 26, 36, 0.1),
        .gridline = rgb(14, 26, 36, 0.09),
        .dropLine = rgb(18, 28, 36, 0.32),
        .pointFill = white,
        .onAccent = white,
        .cardShadow = rgb(16, 28, 38, 0.08),
        .minLabel = rgb(99, 115, 126),
        .sidebar = rgb(228, 234, 238),
        .divider = rgb(14, 26, 36, 0.1),
        .hot = rgb(194, 74, 49),
        .chassis = rgb(230, 235, 239),
        .chassis2 = rgb(17, 26, 33),
    };
    return theme;
}

// A fixed colour that reads no field of the theme, so it looks the same in dark and light.
QColor Theme::powerViolet() {
    return rgb(154, 140, 224);
}

QColor Theme::gpuTeal() {
    return rgb(99, 194, 168);
}

// chartColor() divides by the size of this list, so it must never be empty. Changing its length
// shifts which colour a high index gets.
const std::vector<QColor>& Theme::chartPalette() {
    static const std::vector<QColor> palette = {
        rgb(224, 138, 84),  rgb(127, 184, 206), rgb(182, 196, 106),
        rgb(217, 138, 168), rgb(143, 169, 217), rgb(201, 164, 106),
    };
    return palette;
}

QColor Theme::chartColor(std::int64_t paletteIndex) {
    const auto count = std::int64_t(chartPalette().size());
    // In C++ the remainder of a negative number is negative, hence the second step: with six
    // colours -1 gives -1, then 5, the last one, while 7 gives 1.
    return chartPalette()[size_t(((paletteIndex % count) + count) % count)];
}

// Positions run from 0 to 1 in rising order. The first two stops share a colour, as do the last
// two, so the ramp is flat up to 0.143 and from 0.929 on.
const QGradientStops& Theme::rampStops() {
    static const QGradientStops stops = {
        {0.0, rgb(46, 155, 214)},   {0.143, rgb(46, 155, 214)}, {0.357, rgb(127, 184, 206)},
        {0.571, rgb(228, 179, 99)}, {0.786, rgb(224, 138, 84)}, {0.929, rgb(217, 88, 74)},
        {1.0, rgb(217, 88, 74)},
    };
    return stops;
}

bool Theme::isDarkScheme(Appearance setting, const std::optional<std::string>& forced,
                         const QPalette& palette) {
    // A forced value comes before the user's setting. Only these two exact words count; any other
    // text falls through to the setting.
    if (forced == "dark") {
        return true;
    }
    if (forced == "light") {
        return false;
    }
    switch (setting) {
    case Appearance::dark:
        return true;
    case Appearance::light:
        return false;
    case Appearance::system:
        break;
    }
    // Following the system means judging its window background: below the middle of the 0 to 255
    // lightness range it counts as dark.
    return palette.color(QPalette::Window).lightness() < 128;
}

bool Theme::isDarkScheme(const AppSettings& settings) {
    // Read afresh on each call. An unset variable gives null, which must become nullopt because a
    // std::string cannot be built from it.
    const char* forced = std::getenv("NORLO_APPEARANCE");
    return isDarkScheme(settings.appearance(), forced ? std::optional<std::string>(forced) : std::nullopt,
                        QGuiApplication::palette());
}

QPalette Theme::palette() const {
    QPalette p;
    auto opaque = [](QColor c) {
        c.setAlphaF(1);
        return c;
    };
    // All three groups are filled, as a role left unset in one would not take this theme's colour
    // there. Only the text roles differ between them.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(group, QPalette::Window, canvas);
        p.setColor(group, QPalette::Base, card);
        p.setColor(group, QPalette::AlternateBase, well);
        p.setColor(group, QPalette::Button, well);
        p.setColor(group, QPalette::ToolTipBase, card);
        p.setColor(group, QPalette::Highlight, accent);
        p.setColor(group, QPalette::HighlightedText, onAccent);
        p.setColor(group, QPalette::Link, accent);
        p.setColor(group, QPalette::Mid, opaque(divider));
        p.setColor(group, QPalette::PlaceholderText, textSecondary);
        // Disabled controls are told apart by the weaker text colour alone.
        QColor text = group == QPalette::Disabled ? textSecondary : textPrimary;
        p.setColor(group, QPalette::WindowText, text);
        p.setColor(group, QPalette::Text, text);
        p.setColor(group, QPalette::ButtonText, text);
        p.setColor(group, QPalette::ToolTipText, text);
    }
    return p;
}

QColor withOpacity(QColor colour, double opacity) {
    // Multiplies the opacity the colour already has instead of replacing it: 0.16 at 0.5 becomes
    // 0.08.
    colour.setAlphaF(colour.alphaF() * float(opacity));
    return colour;
}

} // namespace norlo
