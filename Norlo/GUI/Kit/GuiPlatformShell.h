#pragma once
// The settings' side effects on a running Qt GUI application.

#include <functional>
#include <optional>

#include <QIcon>
#include <QPalette>

#include "Norlo/AppCore/Platform/PlatformShell.h"

namespace norlo {

class GuiPlatformShell : public PlatformShell {
public:
    // Draws the application icon in a style; the identity drawings provide it. Without one the style is
    // only recorded.
    using IconPainter = std::function<QIcon(AppIconStyle)>;

    explicit GuiPlatformShell(IconPainter renderer = {});

    bool hasApplication() const override;
    bool isActive() const override;
    QObject* keyWindow() const override;
    // A desktop has no switch for leaving the taskbar that works everywhere: the policy is kept for the
    // parts that place windows to read.
    void setActivationPolicy(ActivationPolicy policy) override;
    void activateIgnoringOtherApps() override;
    void makeKeyAndOrderFront(QObject* window) override;
    void setApplicationIcon(AppIconStyle style) override;
    // dark and light set the theme's palette; system puts back the palette the application started with.
    void setAppearance(Appearance appearance) override;

    ActivationPolicy activationPolicy() const { return policy_; }
    std::optional<AppIconStyle> iconStyle() const { return icon_; }
    void setIconRenderer(IconPainter renderer) { renderer_ = std::move(renderer); }

private:
    IconPainter renderer_;
    ActivationPolicy policy_ = ActivationPolicy::regular;
    std::optional<AppIconStyle> icon_;
    std::optional<QPalette> startPalette_;
};

} // namespace norlo
