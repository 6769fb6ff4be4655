/*
 * Decides which display the panel opens on, what it is anchored to there, and whether the menu bar
 * image is a template. The rules depend on their arguments alone and keep no state, so callers
 * must pass in the current displays and settings.
 */
#include "NorloCore/PanelPlacementRules.h"

#include <algorithm>

namespace norlo {

std::string_view toString(PanelPlacementRules::Anchor anchor) {
    switch (anchor) {
    case PanelPlacementRules::Anchor::band:
        return "band";
    case PanelPlacementRules::Anchor::notch:
        return "notch";
    case PanelPlacementRules::Anchor::icon:
        return "icon";
    }
    return "icon";
}

std::optional<PanelPlacementRules::Anchor> parsePanelAnchor(std::string_view raw) {
    using enum PanelPlacementRules::Anchor;
    for (auto a : {band, notch, icon}) {
        if (toString(a) == raw) {
            return a;
        }
    }
    return std::nullopt;
}

PanelPlacementRules::Anchor PanelPlacementRules::anchor(bool hasNotch, bool bandMode, bool prefersIcon) {
    // Without a notch the other two flags do not matter; with one, band mode outranks the
    // preference for the icon.
    if (!hasNotch) {
        return Anchor::icon;
    }
    if (bandMode) {
        return Anchor::band;
    }
    return prefersIcon ? Anchor::icon : Anchor::notch;
}

std::optional<PanelPlacementRules::DisplayID>
PanelPlacementRules::display(std::optional<DisplayID> invoked, const std::vector<DisplayID>& attached,
                             std::optional<DisplayID> focused, std::optional<DisplayID> notched) {
    auto isAttached = [&](std::optional<DisplayID> id) {
        // An absent id counts as not attached.
        return id && std::find(attached.begin(), attached.end(), *id) != attached.end();
    };
    if (isAttached(invoked)) {
        return invoked;
    }
    if (isAttached(focused)) {
        return focused;
    }
    // Has to come before front(), which needs at least one element.
    if (attached.empty()) {
        return std::nullopt;
    }
    // With displays 1 and 2 attached, 7 invoked, none focused and 2 notched, the result is 2.
    if (isAttached(notched)) {
        return notched;
    }
    return attached.front();
}

bool MenuBarTinting::usesTemplate(const std::vector<NotchStat>& stats, bool colorfulIcon, bool colorfulRail) {
    auto holds = [&](NotchStat s) {
        // An empty list stands for the icon alone, so colorfulIcon still counts then and
        // colorfulRail does not.
        return (stats.empty() && s == NotchStat::icon) ||
               std::find(stats.begin(), stats.end(), s) != stats.end();
    };
    if (colorfulIcon && holds(NotchStat::icon)) {
        return false;
    }
    if (colorfulRail && holds(NotchStat::rail)) {
        return false;
    }
    return true;
}

} // namespace norlo
