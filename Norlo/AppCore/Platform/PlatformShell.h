#pragma once
// What the settings' side effects need of the windowing layer. The widgets layer provides the real one;
// HeadlessShell stands in without a display and records what it was asked to do.

#include <optional>
#include <vector>

#include <QObject>
#include <QPointer>

#include "Norlo/AppCore/Settings/IdentityStyles.h"
#include "Norlo/AppCore/Settings/SettingsTypes.h"

namespace norlo {

// Taskbar presence: regular shows the application in the taskbar, accessory keeps it to the tray.
enum class ActivationPolicy { regular, accessory };

class PlatformShell {
public:
    virtual ~PlatformShell() = default;
    // Whether a GUI application object exists (icon and appearance need one).
    virtual bool hasApplication() const = 0;
    virtual bool isActive() const = 0;
    // The window that has the keyboard focus, if any.
    virtual QObject* keyWindow() const = 0;
    virtual void setActivationPolicy(ActivationPolicy policy) = 0;
    virtual void activateIgnoringOtherApps() = 0;
    virtual void makeKeyAndOrderFront(QObject* window) = 0;
    // Sets the application icon image, drawn in the given style.
    virtual void setApplicationIcon(AppIconStyle style) = 0;
    // system: follow the desktop; dark or light: force that scheme.
    virtual void setAppearance(Appearance appearance) = 0;
};

class HeadlessShell : public PlatformShell {
public:
    bool application = false;
    bool active = false;
    QPointer<QObject> key;

    std::optional<ActivationPolicy> policy;
    std::optional<AppIconStyle> icon;
    std::optional<Appearance> appearance;
    int activations = 0;
    std::vector<QObject*> frontWindows;

    bool hasApplication() const override { return application; }
    bool isActive() const override { return active; }
    QObject* keyWindow() const override { return key.data(); }
    void setActivationPolicy(ActivationPolicy p) override { policy = p; }
    void activateIgnoringOtherApps() override { ++activations; }
    void makeKeyAndOrderFront(QObject* window) override { frontWindows.push_back(window); }
    void setApplicationIcon(AppIconStyle style) override { icon = style; }
    void setAppearance(Appearance a) override { appearance = a; }
};

} // namespace norlo
