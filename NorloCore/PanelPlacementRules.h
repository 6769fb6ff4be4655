#pragma once
// Where the menu-bar panel hangs and on which display, and whether the status-item image may be tinted by
// the menu bar. Screen facts (notch, display numbers) come in as values.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "NorloCore/NotchLayout.h"

namespace norlo {

struct PanelPlacementRules {
    // `band`: grows out of the band on the notch shoulders; `notch`: drops from the notch as a card;
    // `icon`: hangs under the status-item icon.
    enum class Anchor { band, notch, icon };

    using DisplayID = std::uint32_t;

    // Without a notch always `icon`, whatever the band setting says.
    static Anchor anchor(bool hasNotch, bool bandMode, bool prefersIcon);

    // The invoking display if still attached, else the focused one if attached, else the notched one if
    // attached, else the first attached; none when nothing is attached.
    static std::optional<DisplayID> display(std::optional<DisplayID> invoked,
                                            const std::vector<DisplayID>& attached,
                                            std::optional<DisplayID> focused,
                                            std::optional<DisplayID> notched);
};

std::string_view toString(PanelPlacementRules::Anchor anchor);
std::optional<PanelPlacementRules::Anchor> parsePanelAnchor(std::string_view raw);

struct MenuBarTinting {
    // True when the status-item image is a template image the menu bar tints; false when an item shown in
    // colour (icon or rail) needs the image's own colours. An empty list counts as the icon alone.
    static bool usesTemplate(const std::vector<NotchStat>& stats, bool colorfulIcon, bool colorfulRail);
};

} // namespace norlo
