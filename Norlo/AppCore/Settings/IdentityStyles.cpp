#include "Norlo/AppCore/Settings/IdentityStyles.h"

#include "Norlo/AppCore/Model/RawNames.h"
#include "NorloCore/Localization.h"

namespace norlo {

namespace {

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

std::string label(AppIconStyle style) {
    switch (style) {
    case AppIconStyle::aurora:
        return L("Aurora");
    case AppIconStyle::vortex:
        return L("Vortex");
    case AppIconStyle::milled:
        return L("Milled");
    case AppIconStyle::thermal:
        return L("Thermal");
    case AppIconStyle::classic:
        break;
    }
    return L("Classic");
}

std::string note(AppIconStyle style) {
    switch (style) {
    case AppIconStyle::aurora:
        return L("Glass blade \u2014 specular sweep, the hub lifted on a gold glow.");
    case AppIconStyle::vortex:
        return L("Trailing arcs behind the blades \u2014 the air already moved.");
    case AppIconStyle::milled:
        return L("Brushed plate, bevelled blades, the hub as an anodised inlay.");
    case AppIconStyle::thermal:
        return L("The blades run the app's own ramp \u2014 cool blue into wheat into ember.");
    case AppIconStyle::classic:
        break;
    }
    return L("Two blades and a wheat hub on a cold field \u2014 the mark as it was drawn.");
}

} // namespace norlo
