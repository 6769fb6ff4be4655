#pragma once
// The main window's content size at open and its smallest, for whoever opens or resizes the window.

namespace norlo {

struct MainWindowSize {
    static constexpr int contentWidth = 1200;
    static constexpr int contentHeight = 820;
    static constexpr int minimumWidth = 720;
    static constexpr int minimumHeight = 620;
};

} // namespace norlo
