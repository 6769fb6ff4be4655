#pragma once
// The root view's decisions from its own width: how wide the sidebar is, whether the user may expand it,
// whether the content is laid out tightly, and where the revert banner hangs. Pure, so tests need no window.

#include <optional>
#include <string>
#include <string_view>

#include "NorloSMC/ControlAvailability.h"

namespace norlo {

struct WindowLayout {
    static constexpr double openWidth = 1200;
    static constexpr double openHeight = 820;
    static constexpr double minWidth = 720;
    static constexpr double minHeight = 620;
    // Below this width the sidebar is collapsed whatever the user chose.
    static constexpr double forcedCollapseBelow = 980;
    static constexpr double expandedSidebar = 236;
    static constexpr double collapsedSidebar = 76;
    // The content beside the sidebar (the divider not counted) is compact below this width.
    static constexpr double compactContentBelow = 830;
    static constexpr double railTop = 16;
    static constexpr double bannerGap = 8;
    static constexpr double bannerWidth = 720;

    bool sidebarCollapsed = false;
    bool canExpand = true;
    double sidebarWidth = expandedSidebar;
    bool compact = false;

    static WindowLayout forWidth(double width, bool userCollapsed);

    // Left and right padding of the rail and the screen.
    static double horizontalPadding(bool compact) { return compact ? 14 : 22; }
    // The rail's height allowance.
    static double railAllowance(bool compact) { return compact ? 88 : 52; }
    // Distance of the banner's top below the pane's top: past the rail and a gap.
    static double bannerOffset(bool compact) { return railAllowance(compact) + railTop + bannerGap; }
    // The control-status band shows for every availability but `available`, and whenever there is a note
    // about the machine or its fans to read (SheetModel::controlNote).
    static bool showsControlBand(ControlAvailability availability, bool hasNote = false) {
        return hasNote || availability != ControlAvailability::available;
    }

    bool operator==(const WindowLayout&) const = default;
};

// Switches of the process environment the window reads.
struct WindowSwitches {
    // The variable's value, or null when it is not set.
    // NORLO_DEMO: on only for exactly "1".
    static bool demo(const char* value) { return value != nullptr && std::string_view(value) == "1"; }
    // NORLO_SNAPSHOT: on whenever set, an empty value included.
    static bool snapshotMode(const char* value) { return value != nullptr; }
};

} // namespace norlo
