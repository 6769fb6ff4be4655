/*
 * Computes rectangles and notch measurements for the panel window from a screen's description,
 * with no widget touched and no state kept. The placement chosen first is what openFrame switches
 * on; it works out the two notch cases itself and hands the icon case to underIcon. The figures
 * for the view come separately from metrics, which builds on notchWidth.
 */
#include "Norlo/GUI/Panel/PanelFrames.h"

#include <algorithm>

namespace norlo {

PanelFrames::Placement PanelFrames::placement(bool hasNotch, bool bandOn, bool anchorsUnderIcon) {
    if (!hasNotch) {
        return Placement::underIcon;
    }
    if (bandOn) {
        return Placement::notchCard;
    }
    return anchorsUnderIcon ? Placement::underIcon : Placement::underNotch;
}

QRectF PanelFrames::openFrame(Placement placement, const ScreenDescription& screen,
                              std::optional<double> iconMidX) {
    switch (placement) {
    // Measured from the full frame, so the card starts at the screen's very top; the other two
    // placements start at the visible frame's top.
    case Placement::notchCard:
        return {screen.frame.center().x() - notchCardSize.width() / 2, screen.frame.top(),
                notchCardSize.width(), notchCardSize.height()};
    case Placement::underNotch:
        return {screen.frame.center().x() - dropdownSize.width() / 2, screen.visibleFrame.top(),
                dropdownSize.width(), dropdownSize.height()};
    case Placement::underIcon:
        break;
    }
    return underIcon(screen, iconMidX);
}

QRectF PanelFrames::underIcon(const ScreenDescription& screen, std::optional<double> iconMidX) {
    const double w = dropdownSize.width();
    // A midpoint of 1 or less is treated like a missing one. With the icon at 1400 and a visible
    // frame from 0 to 1512, the 424-wide panel would start at 1188 and is pulled back to 1088, so
    // its right edge meets 1512.
    const double anchor = iconMidX && *iconMidX > minimumAnchorX ? *iconMidX : screen.frame.center().x();
    const QRectF& vf = screen.visibleFrame;
    // On a screen narrower than the panel the right edge wins.
    const double x = std::min(std::max(anchor - w / 2, vf.left()), vf.right() - w);
    return {x, vf.top(), w, dropdownSize.height()};
}

QRectF PanelFrames::cardFrame(const QRectF& dropdownFrame, QSizeF card) {
    // A 352-wide card in the 424-wide frame lands 36 in from the left and 4 down.
    return {dropdownFrame.left() + (dropdownFrame.width() - card.width()) / 2,
            dropdownFrame.top() + dropdownCardTop, card.width(), card.height()};
}

QRectF PanelFrames::overWindow(const QRectF& window, QSizeF dropdown) {
    return {window.center().x() - dropdown.width() / 2, window.center().y() - dropdown.height() / 2,
            dropdown.width(), dropdown.height()};
}

QRectF PanelFrames::bandFrame(const ScreenDescription& screen, QSizeF fitting) {
    return {screen.frame.center().x() - fitting.width() / 2, screen.frame.top(), fitting.width(),
            fitting.height()};
}

std::optional<double> PanelFrames::notchWidth(const ScreenDescription& screen) {
    if (!screen.hasNotch()) {
        return std::nullopt;
    }
    return screen.notchWidth().value_or(fallbackNotchGap);
}

PanelFrames::NotchMetrics PanelFrames::metrics(const std::optional<ScreenDescription>& screen, bool bandOn) {
    NotchMetrics m;
    // With no screen the defaults stand: height 32, gap 0, no wrap.
    if (!screen) {
        return m;
    }
    m.height = screen->hasNotch() ? screen->safeAreaTop : plainNotchHeight;
    // Gives 0 without a notch, but 200 for a notch whose width is not reported.
    m.gap = notchWidth(*screen).value_or(0);
    m.wrap = bandOn && screen->hasNotch();
    return m;
}

} // namespace norlo
