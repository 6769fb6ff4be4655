#include "Norlo/GUI/Window/WindowLayoutRules.h"

namespace norlo {

WindowLayout WindowLayout::forWidth(double width, bool userCollapsed) {
    WindowLayout l;
    bool forced = !(width >= forcedCollapseBelow); // a NaN width counts as too narrow
    l.sidebarCollapsed = forced || userCollapsed;
    l.canExpand = !forced;
    l.sidebarWidth = l.sidebarCollapsed ? collapsedSidebar : expandedSidebar;
    l.compact = !(width - l.sidebarWidth >= compactContentBelow);
    return l;
}

} // namespace norlo
