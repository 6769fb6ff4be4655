#pragma once
// Draws the status item's strip (mark, thermal rail, temperature, fan speeds) and the tray's square icon
// derived from it.

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QSizeF>

#include "Norlo/AppCore/Settings/IdentityStyles.h"
#include "Norlo/AppCore/Settings/SettingsTypes.h"
#include "Norlo/GUI/Panel/MenuBarStrip.h"

namespace norlo {

// The brand mark as the strip draws it: in its own colours or in one ink. Kept in one place so the mark's
// styles can be swapped without touching the strip.
void drawStatusMark(QPainter& p, const QRectF& box, MarkStyle style, bool colorful, const QColor& ink);

// The rail: a ramp track with a knob at the temperature's fill point, drawn in a 74 x 12 box.
void paintThermalRail(QPainter& p, const QRectF& box, double fraction, RailTint tint, bool dark,
                      const QColor& ink);

struct MenuBarItemImage {
    static constexpr double markBox = 20;  // the mark's slot in the strip
    static constexpr double markRect = 25; // the size it is drawn at, overhanging its slot
    static constexpr double spacing = 8;
    static constexpr double padding = 4;
    static constexpr double textSize = 13;
    static constexpr double itemSlack = 8; // the status item is this much wider than its image
    static constexpr double fallbackScale = 2;

    // The strip's size in points.
    static QSizeF stripSize(const MenuBarStripContent& content);
    // Paints the strip with its top-left at `origin`.
    static void paint(QPainter& p, QPointF origin, const MenuBarStripContent& content, bool dark,
                      const QColor& ink);
    // The strip as the menu bar of the given scheme shows it: a template image in the bar's own ink
    // (white on dark, black on light), else in the scheme's colours.
    static QImage render(const MenuBarStripContent& content, bool dark, double scale);
    static double itemLength(const QImage& image) {
        return image.width() / image.devicePixelRatio() + itemSlack;
    }
    static QColor ink(bool dark);
};

// The tray's icon: a small square in which a whole strip is rarely legible, so it shows the strip only
// when its text stays readable, else the most important reading alone, else the mark.
struct TrayIconImage {
    enum class Shows { strip, text, mark };
    static constexpr double minimumTextPixels = 9;
    static constexpr double minimumCompression = 0.7; // narrowest horizontal scale of the text
    static constexpr double plateRadiusFraction = 0.22;

    // The size whose legibility decides the design: the smallest a tray shows the icon at. Every size is
    // drawn in that one design (and with that label), so that a tray which scales a large picture down to
    // its own 16-24 px shows what a small one would.
    static constexpr int designPixels = 16;

    static Shows shows(const MenuBarStripContent& content, int pixels);
    // The reading the text form shows: the temperature, else the first fan's speed, else the second's.
    static std::string text(const MenuBarStripContent& content);
    // The label drawn for a reading: the whole text when it fits legibly, else without its unit letter.
    static QString fittedLabel(const std::string& text, int pixels);
    // The icon at `pixels` logical pixels square. `keptPlate`, when given, is plate(pixels, scale), kept by a
    // caller that draws the icon at every change of its reading: Qt's raster engine hands a fill as large
    // as the antialiased plate of the larger sizes to its thread pool, waking two threads and the caller
    // each time, while the kept image is only copied.
    static QImage render(const MenuBarStripContent& content, int pixels, double scale,
                         const QImage* keptPlate = nullptr);
    // The dark plate with its light edge that every form of the icon stands on.
    static QImage plate(int pixels, double scale);

    // Colours of the text form: light text on a dark plate, which reads on light and dark panels alike.
    static QColor plateColor();
    static QColor plateEdgeColor();
    static QColor textColor();
};

} // namespace norlo
