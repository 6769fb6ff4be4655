/*
 * Converts the icon and mark styles to and from their raw texts, with one table per enum serving
 * its naming, parsing and listing functions alike.
 */
#include "Norlo/AppCore/Settings/IdentityStyles.h"

#include "Norlo/AppCore/Model/RawNames.h"

namespace norlo {

namespace {

// A new style needs a row here and a higher count; changing a text changes what parseAppIconStyle
// recognises in settings already saved.
constexpr detail::RawNames<AppIconStyle, 5> iconNames{{{
    {AppIconStyle::classic, "classic"},
    {AppIconStyle::aurora, "aurora"},
    {AppIconStyle::vortex, "vortex"},
    {AppIconStyle::milled, "milled"},
    {AppIconStyle::thermal, "thermal"},
}}};

constexpr detail::RawNames<MarkStyle, 3> markNames{{{
    {MarkStyle::blades, "blades"},
    {MarkStyle::ring, "ring"},
    {MarkStyle::dot, "dot"},
}}};

} // namespace

std::string_view toString(AppIconStyle style) {
    return iconNames.name(style);
}
std::optional<AppIconStyle> parseAppIconStyle(std::string_view raw) {
    return iconNames.parse(raw);
}
std::vector<AppIconStyle> allAppIconStyles() {
    return iconNames.all();
}

std::string_view toString(MarkStyle style) {
    return markNames.name(style);
}
std::optional<MarkStyle> parseMarkStyle(std::string_view raw) {
    return markNames.parse(raw);
}
std::vector<MarkStyle> allMarkStyles() {
    return markNames.all();
}

} // namespace norlo
