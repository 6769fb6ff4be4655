#pragma once
// The desktop's tray as it is now. A tray is either a StatusNotifier host, which registers with the
// org.kde.StatusNotifierWatcher service on the session bus (KDE, GNOME's AppIndicator extension, most
// panels), or on X11 an XEmbed tray, which owns the _NET_SYSTEM_TRAY_S<screen> selection (older panels,
// trayer). The bus is asked without waiting for the answer; the watcher's coming and going and its hosts'
// registrations are followed, and on X11 the selection's owner.

#include <optional>

#include <QDBusConnection>

#include "Norlo/GUI/Panel/TrayHost.h"

class QDBusMessage;
class QDBusServiceWatcher;

namespace norlo {

class TrayHostWatch final : public TrayHost {
    Q_OBJECT
public:
    static constexpr const char* watcherService = "org.kde.StatusNotifierWatcher";
    static constexpr const char* watcherPath = "/StatusNotifierWatcher";
    // A bus that has not answered by then counts as one without a host (it may still answer later).
    static constexpr int askTimeoutMs = 5000;

    // Over `bus`; on X11 the XEmbed tray counts too when `xembed` is true.
    explicit TrayHostWatch(QDBusConnection bus, bool xembed = true, QObject* parent = nullptr);
    // Over the session bus and, on X11, the display's XEmbed tray.
    explicit TrayHostWatch(QObject* parent = nullptr);

    bool available() const override;
    bool known() const override;

    // The two sources, for what is said about them.
    bool statusNotifierHost() const { return statusNotifierHost_.value_or(false); }
    bool xembedTray() const { return xembedTray_; }

private slots:
    // Asks the bus whether a host is registered; the answer comes later.
    void ask();

private:
    void answered(const QDBusMessage& reply, int question);
    void settle(std::optional<bool> statusNotifierHost);

    QDBusConnection bus_;
    QDBusServiceWatcher* serviceWatch_ = nullptr;
    std::optional<bool> statusNotifierHost_; // none until the bus answers
    bool xembedTray_ = false;
    int question_ = 0; // the newest question; older answers are stale
};

} // namespace norlo
