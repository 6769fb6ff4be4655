#pragma once
// The two identity styles the settings keep: the application icon and the menu-bar mark.

#include <optional>
#include <string_view>
#include <vector>

namespace norlo {

enum class AppIconStyle { classic, aurora, vortex, milled, thermal };
enum class MarkStyle { blades, ring, dot };

std::string_view toString(AppIconStyle style);
std::optional<AppIconStyle> parseAppIconStyle(std::string_view raw);
std::vector<AppIconStyle> allAppIconStyles();

std::string_view toString(MarkStyle style);
std::optional<MarkStyle> parseMarkStyle(std::string_view raw);
std::vector<MarkStyle> allMarkStyles();

} // namespace norlo
