#pragma once
// The application icon: the mark on a rounded square, drawn in the tier of its nominal size and in one of
// the five styles, and the one-colour template of the mark.

#include <functional>
#include <string>

#include <QColor>
#include <QIcon>
#include <QImage>

#include "Norlo/AppCore/Settings/IdentityStyles.h"

class QPainter;
class QPainterPath;

namespace norlo {

struct IconRenderer {
    static QColor norloColor() { return {46, 155, 214}; }
    static QColor rimeColor() { return {233, 238, 241}; }
    static QColor wheatColor() { return {228, 179, 99}; }
    static QColor bgInner() { return {22, 35, 58}; }
    static QColor bgOuter() { return {11, 18, 32}; }
    // The thermal style's small leading blade.
    static QColor thermalLead() { return {217, 88, 74}; }

    // Tier limits of the built-in art, by nominal size.
    static constexpr int hubFrom = 17;
    static constexpr int fullMarkFrom = 64;
    static constexpr int fineStrokeFrom = 128;
    // The icon body is inset to 824 of the 1024 canvas units and clipped to this corner radius.
    static constexpr double bodyScale = 103.0 / 128;
    static constexpr double cornerRadius = 232;

    // The icon as a (nominal × scale)-pixel square image, transparent outside the rounded square; drawn in
    // the tier of `nominal` whatever the scale. A null image when the side is not a positive size that
    // an image can hold.
    static QImage render(int nominal, int scale, AppIconStyle style);
    // The mark alone in one colour over the full canvas (no body, background or hub).
    static QImage renderMonochrome(int nominal, int scale, const QColor& color);

    // The window and taskbar icon: any size drawn in its own tier, the small ones a window manager reads
    // (16 to 128 pixels) listed and kept.
    static QIcon applicationIcon(AppIconStyle style);

    // The shared construction: a transparent (nominal × scale)-pixel square handed to `body` with its side.
    static QImage image(int nominal, int scale, const std::function<void(QPainter&, double)>& body);

    // Draws the icon into a painter whose current coordinates span side × side.
    static void draw(int nominal, QPainter& painter, double side, AppIconStyle style);
    static void drawMonochrome(int nominal, QPainter& painter, double side, const QColor& color);
    // Fills a path with the blade gradient (brand blue into rime) across its bounding box.
    static void fillWithBladeGradient(QPainter& painter, const QPainterPath& path, bool leading);

    // Sizes of the loose and template copies, and of the icon-set entries (each also at double scale).
    static constexpr int looseSizes[] = {16, 32, 64, 128, 256, 512, 1024};
    static constexpr int iconSetSizes[] = {16, 32, 128, 256, 512};
    // Writes "norlo-<n>.png", "norlo-mono-<n>.png" and "Norlo.iconset/icon_<n>x<n>[@2x].png" into the folder
    // and prints "icon assets written to <folder>". False when an expected file is missing (each named on
    // standard error).
    static bool exportTo(const std::string& path, AppIconStyle style);
    // The same files without the summary line.
    static bool writeAssets(const std::string& path, AppIconStyle style);

    // The hub's radius on the canvas at a nominal size; 0 below the hub tier.
    static double hubRadius(int nominal);
    // The blade band's width at a nominal size of the full mark.
    static double strokeWidth(int nominal) { return nominal < fineStrokeFrom ? 34 : 26; }
};

} // namespace norlo
