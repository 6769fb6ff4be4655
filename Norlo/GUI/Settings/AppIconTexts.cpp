/*
 * Turns an icon style into localized text with two independent switches, one for the name and one
 * for the description, each passing its English text through L on every call.
 */
#include "Norlo/GUI/Settings/AppIconTexts.h"

#include "NorloCore/Localization.h"

namespace norlo {

std::string AppIconTexts::label(AppIconStyle style) {
    switch (style) {
    case AppIconStyle::classic:
        return L("Classic");
    case AppIconStyle::aurora:
        return L("Aurora");
    case AppIconStyle::vortex:
        return L("Vortex");
    case AppIconStyle::milled:
        return L("Milled");
    case AppIconStyle::thermal:
        return L("Thermal");
    }
    // Reached only when the value matches no case above; the caller then gets an empty string, not
    // an error.
    return {};
}

// Its cases mirror those in label, so a style added to the enum needs an entry in both, or its
// description comes back empty.
std::string AppIconTexts::note(AppIconStyle style) {
    switch (style) {
    case AppIconStyle::classic:
        return L("The plain mark \u2014 the blades and the wheat hub on the cold field.");
    case AppIconStyle::aurora:
        return L("Glass blade \u2014 specular sweep, the hub lifted on a gold glow.");
    case AppIconStyle::vortex:
        return L("Trailing arcs behind the blades \u2014 the air already moved.");
    case AppIconStyle::milled:
        return L("Brushed plate, bevelled blades, the hub as an anodised inlay.");
    case AppIconStyle::thermal:
        return L("The blades run the app's own ramp \u2014 cool blue into wheat into ember.");
    }
    return {};
}

} // namespace norlo
