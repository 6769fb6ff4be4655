/*
 * Carries out requests about windows, icon and palette on the running QGuiApplication. Calls that
 * touch the application ask hasApplication() first, so without one they report false or null, or
 * do no more than record the request. The activation policy is only stored.
 */
#include "Norlo/GUI/Kit/GuiPlatformShell.h"

#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QWidget>
#include <QWindow>

#include "Norlo/GUI/Kit/Theme.h"

namespace norlo {

GuiPlatformShell::GuiPlatformShell(IconPainter renderer) : renderer_(std::move(renderer)) {}

bool GuiPlatformShell::hasApplication() const {
    // The cast gives null for a plain QCoreApplication as well as for no application at all.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

bool GuiPlatformShell::isActive() const {
    return hasApplication() && QGuiApplication::applicationState() == Qt::ApplicationActive;
}

QObject* GuiPlatformShell::keyWindow() const {
    return hasApplication() ? QGuiApplication::focusWindow() : nullptr;
}

void GuiPlatformShell::setActivationPolicy(ActivationPolicy policy) {
    policy_ = policy;
}

void GuiPlatformShell::activateIgnoringOtherApps() {
    // Activation happens through the window brought to the front; window managers decide the rest.
}

void GuiPlatformShell::makeKeyAndOrderFront(QObject* window) {
    // Accepts a QWindow or a QWidget; null or any other object is ignored.
    if (auto* w = qobject_cast<QWindow*>(window)) {
        if (w->windowStates() & Qt::WindowMinimized) {
            w->showNormal();
        } else {
            w->show();
        }
        w->raise();
        w->requestActivate();
    } else if (auto* widget = qobject_cast<QWidget*>(window)) {
        // Ordered front, a minimised window is shown again: show() alone leaves it minimised.
        if (widget->isMinimized()) {
            widget->showNormal();
        } else {
            widget->show();
        }
        widget->raise();
        widget->activateWindow();
    }
}

void GuiPlatformShell::setApplicationIcon(AppIconStyle style) {
    // Recorded before the checks, so iconStyle() answers even when no icon can be drawn.
    icon_ = style;
    if (!hasApplication() || !renderer_) {
        return;
    }
    QIcon icon = renderer_(style);
    // A null icon from the painter leaves the current one in place.
    if (!icon.isNull()) {
        QGuiApplication::setWindowIcon(icon);
    }
}

void GuiPlatformShell::setAppearance(Appearance appearance) {
    if (!hasApplication()) {
        return;
    }
    // Saved once, before this method first replaces the palette; saving it again later would make
    // system restore a theme's palette.
    if (!startPalette_) {
        startPalette_ = QGuiApplication::palette();
    }
    switch (appearance) {
    case Appearance::system:
        QGuiApplication::setPalette(*startPalette_);
        break;
    case Appearance::dark:
        QGuiApplication::setPalette(Theme::dark().palette());
        break;
    case Appearance::light:
        QGuiApplication::setPalette(Theme::light().palette());
        break;
    }
}

} // namespace norlo
