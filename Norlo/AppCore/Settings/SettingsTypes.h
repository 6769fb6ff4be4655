#pragma once
// The small choices the settings store keeps as raw texts. AppSettings names them as its own nested types
// (AppSettings::Appearance); they live here so that the platform layer can name them too.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace norlo {

// Colouring of the menu-bar mark and of the panel's stat icons.
enum class MenuBarIconStyle { monochrome, colorful };
// What a left click on the status item does.
enum class ClickAction { panel, menu };
// Where the panel opens: out of the notch, or under the status item.
enum class PanelPlacement { notch, icon };
// Tint of the thermal rail in the menu-bar item.
enum class RailTint { colorful, monochrome };
// The update-check cadence the user chose.
enum class UpdateCheck { daily, weekly, never };
// The application's appearance.
enum class Appearance { system, dark, light };

std::string_view toString(MenuBarIconStyle value);
std::optional<MenuBarIconStyle> parseMenuBarIconStyle(std::string_view raw);
std::vector<MenuBarIconStyle> allMenuBarIconStyles();

std::string_view toString(ClickAction value);
std::optional<ClickAction> parseClickAction(std::string_view raw);
std::vector<ClickAction> allClickActions();

std::string_view toString(PanelPlacement value);
std::optional<PanelPlacement> parsePanelPlacement(std::string_view raw);
std::vector<PanelPlacement> allPanelPlacements();

std::string_view toString(RailTint value);
std::optional<RailTint> parseRailTint(std::string_view raw);
std::vector<RailTint> allRailTints();

std::string_view toString(UpdateCheck value);
std::optional<UpdateCheck> parseUpdateCheck(std::string_view raw);
std::vector<UpdateCheck> allUpdateChecks();

std::string_view toString(Appearance value);
std::optional<Appearance> parseAppearance(std::string_view raw);
std::vector<Appearance> allAppearances();
// The localised display name: "System", "Dark", "Light".
std::string label(Appearance value);

} // namespace norlo
