#pragma once
// Three facts an X11 desktop publishes as owned selections: whether a compositing manager runs (it owns
// _NET_WM_CM_S<screen>), whether an XEmbed system tray exists (it owns _NET_SYSTEM_TRAY_S<screen>) and
// whether a window manager runs (it owns WM_S<screen>).
// Qt reports neither. A change of owner is heard through the XFixes extension, as it happens.

#include <functional>
#include <optional>

class QObject;

namespace norlo {

struct X11Selections {
    enum class Kind { compositor, xembedTray, windowManager };

    // Whether the selection has an owner now. None when the application does not run on X11.
    static std::optional<bool> owned(Kind kind);

    // Calls `changed` with the new answer whenever the selection's owner changes. The listener lives as
    // long as `owner`. None without X11 or without the XFixes extension.
    static QObject* watch(QObject* owner, Kind kind, std::function<void(bool)> changed);
};

} // namespace norlo
