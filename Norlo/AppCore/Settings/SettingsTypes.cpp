/*
 * Maps each small settings choice to its raw text and back, and gives the appearance a display
 * name. Every enum has one table, and its toString, parse and all functions only consult that
 * table, so the three stay in step. Raw texts are for storage and are not localised; label alone
 * goes through the translations.
 */
#include "Norlo/AppCore/Settings/SettingsTypes.h"

#include "Norlo/AppCore/Model/RawNames.h"
#include "NorloCore/Localization.h"

namespace norlo {

namespace {

// The number in the type is the row count, so adding an enumerator means adding a row and raising
// it. The texts are the stored form: a changed one no longer matches what older settings hold.
constexpr detail::RawNames<MenuBarIconStyle, 2> iconStyleNames{{{
    {MenuBarIconStyle::monochrome, "monochrome"},
    {MenuBarIconStyle::colorful, "colorful"},
}}};
constexpr detail::RawNames<ClickAction, 2> clickNames{{{
    {ClickAction::panel, "panel"},
    {ClickAction::menu, "menu"},
}}};
constexpr detail::RawNames<PanelPlacement, 2> placementNames{{{
    {PanelPlacement::notch, "notch"},
    {PanelPlacement::icon, "icon"},
}}};
// Shares both words with iconStyleNames, but the enums are distinct types, so each needs its own
// table.
constexpr detail::RawNames<RailTint, 2> railNames{{{
    {RailTint::colorful, "colorful"},
    {RailTint::monochrome, "monochrome"},
}}};
constexpr detail::RawNames<UpdateCheck, 3> updateNames{{{
    {UpdateCheck::daily, "daily"},
    {UpdateCheck::weekly, "weekly"},
    {UpdateCheck::never, "never"},
}}};
constexpr detail::RawNames<Appearance, 3> appearanceNames{{{
    {Appearance::system, "system"},
    {Appearance::dark, "dark"},
    {Appearance::light, "light"},
}}};

} // namespace

std::string_view toString(MenuBarIconStyle value) {
    return iconStyleNames.name(value);
}
// The type is part of the name because functions that differ only in return type cannot be
// overloaded, as toString can by its argument.
std::optional<MenuBarIconStyle> parseMenuBarIconStyle(std::string_view raw) {
    return iconStyleNames.parse(raw);
}
std::vector<MenuBarIconStyle> allMenuBarIconStyles() {
    return iconStyleNames.all();
}

std::string_view toString(ClickAction value) {
    return clickNames.name(value);
}
std::optional<ClickAction> parseClickAction(std::string_view raw) {
    return clickNames.parse(raw);
}
std::vector<ClickAction> allClickActions() {
    return clickNames.all();
}

std::string_view toString(PanelPlacement value) {
    return placementNames.name(value);
}
std::optional<PanelPlacement> parsePanelPlacement(std::string_view raw) {
    return placementNames.parse(raw);
}
std::vector<PanelPlacement> allPanelPlacements() {
    return placementNames.all();
}

std::string_view toString(RailTint value) {
    return railNames.name(value);
}
std::optional<RailTint> parseRailTint(std::string_view raw) {
    return railNames.parse(raw);
}
std::vector<RailTint> allRailTints() {
    return railNames.all();
}

std::string_view toString(UpdateCheck value) {
    return updateNames.name(value);
}
std::optional<UpdateCheck> parseUpdateCheck(std::string_view raw) {
    return updateNames.parse(raw);
}
std::vector<UpdateCheck> allUpdateChecks() {
    return updateNames.all();
}

std::string_view toString(Appearance value) {
    return appearanceNames.name(value);
}
std::optional<Appearance> parseAppearance(std::string_view raw) {
    return appearanceNames.parse(raw);
}
std::vector<Appearance> allAppearances() {
    return appearanceNames.all();
}

// Meant for display, not storage: dark gives the translation of "Dark", where toString gives the
// fixed "dark".
std::string label(Appearance value) {
    switch (value) {
    case Appearance::system:
        return L("System");
    case Appearance::dark:
        return L("Dark");
    case Appearance::light:
        return L("Light");
    }
    // Reached only by a value outside the enumerators, such as a cast 7. With no default case in
    // the switch, compilers can warn when a new enumerator is not handled.
    return L("System");
}

} // namespace norlo
