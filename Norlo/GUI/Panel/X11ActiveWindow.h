#pragma once
// Reads the focused window and whether it is full screen from an X11 desktop (the EWMH root and window
// properties), and reports when the focus or the desktop changes.

#include <functional>
#include <optional>

#include "Norlo/GUI/Panel/MenuBarPresence.h"

class QObject;

namespace norlo {

struct X11ActiveWindow {
    // None when the application does not run on X11 or the properties cannot be read.
    static std::optional<WindowReading> read();

    // Calls `changed` whenever the root window's active window or current desktop changes; the filter
    // lives as long as `owner`. None without X11.
    static QObject* watchChanges(QObject* owner, std::function<void()> changed);

    // Makes a top-level window show on every desktop (sticky). Does nothing without X11.
    static void stickToAllDesktops(unsigned long windowId);
};

} // namespace norlo
