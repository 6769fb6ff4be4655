#pragma once
// The main window's menu bar: "Norlo" (About, Settings…, Open Norlo, Hide, Quit), "File" (Close), "Edit"
// (carried out by the focused control) and "Window" (Minimize, Zoom), each item with its shortcut. Every
// title is looked up when the bar is built; the window builds it again after a language change.

#include <functional>

class QMainWindow;
class QMenuBar;

namespace norlo {

struct MainMenuCommands {
    std::function<void()> openSettings;
    std::function<void()> openWindow;
    // "Hide Norlo"; none: the window hides.
    std::function<void()> hide;
    // "Minimize"; none: the window minimises.
    std::function<void()> minimize;
    // Every quit goes through the application's quit rules, which may ask first.
    std::function<void()> quit;
};

// A new menu bar for `window` (not yet set on it).
QMenuBar* makeMainMenu(QMainWindow& window, const MainMenuCommands& commands);

} // namespace norlo
