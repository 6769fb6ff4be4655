#pragma once
// Where the panel window goes on a screen and what it tells its view about the notch. Plain values in,
// frames out, in Qt's desktop coordinates (origin top-left, y grows downward).

#include <optional>

#include <QRectF>
#include <QSizeF>

#include "Norlo/GUI/Kit/ScreenInfo.h"

namespace norlo {

struct PanelFrames {
    static constexpr QSizeF notchCardSize{500, 640}; // the card grown out of the notch
    static constexpr QSizeF dropdownSize{424, 640};  // a 352-wide card with 36 of margin each side
    static constexpr double dropdownCardTop = 4;     // the card's top below the dropdown frame's top
    static constexpr double fallbackNotchGap = 200;
    static constexpr double noScreenNotchHeight = 32;
    static constexpr double plainNotchHeight = 28;
    static constexpr double minimumAnchorX = 1; // an icon this far left counts as unknown

    enum class Placement { notchCard, underIcon, underNotch };

    // How an open panel sits: grown from the notch when the band is on, under the icon when asked or
    // without a notch, else hanging under the notch.
    static Placement placement(bool hasNotch, bool bandOn, bool anchorsUnderIcon);

    // The open panel's frame for a placement. `iconMidX` is the status icon's centre, when known.
    static QRectF openFrame(Placement placement, const ScreenDescription& screen,
                            std::optional<double> iconMidX);

    // Centred on the anchor (the icon, else the screen's middle), kept inside the visible frame, its top
    // at the visible frame's top.
    static QRectF underIcon(const ScreenDescription& screen, std::optional<double> iconMidX);

    // Without a compositor the dropdown window is the card alone: where the card sits in the dropdown's
    // frame (centred across it, just below its top), at the card's size.
    static QRectF cardFrame(const QRectF& dropdownFrame, QSizeF card);

    // Where the application cannot place its windows (Wayland), the dropdown is a child of the main window
    // and the compositor places it: centred over the window, as compositors place a window's child. In the
    // same coordinates as the window's frame.
    static QRectF overWindow(const QRectF& window, QSizeF dropdown);

    // The collapsed band: the view's fitting size, centred on the screen, hugging its top edge.
    static QRectF bandFrame(const ScreenDescription& screen, QSizeF fitting);

    // The gap the camera housing takes out of the menu bar; none without a notch, 200 when the screen
    // does not report the bar's halves.
    static std::optional<double> notchWidth(const ScreenDescription& screen);

    // What the view is told: notch height, notch gap and whether the band wraps the notch.
    struct NotchMetrics {
        double height = noScreenNotchHeight;
        double gap = 0;
        bool wrap = false;
        bool operator==(const NotchMetrics&) const = default;
    };
    static NotchMetrics metrics(const std::optional<ScreenDescription>& screen, bool bandOn);
};

} // namespace norlo
