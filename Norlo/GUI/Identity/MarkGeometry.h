#pragma once
// The brand mark's geometry on its 1024-unit canvas (origin top left, y downwards): two half-disc blades
// meeting at the hub, turned by -45 degrees about the canvas centre.

#include <array>

#include <QPainterPath>
#include <QRectF>
#include <QTransform>

namespace norlo {

struct MarkGeometry {
    static constexpr double canvas = 1024;
    static constexpr double centre = 512;
    static constexpr double bladeRadius = 190;
    // The rounding stroke around each blade of the standard mark.
    static constexpr double bladeWeight = 34;
    // The simplified small-size mark: two stadiums (corner radius 100) before rotation; the first leads.
    static constexpr double smallBladeRadius = 100;
    static constexpr std::array<QRectF, 2> smallBladeRects() {
        return {QRectF(512, 312, 340, 200), QRectF(172, 512, 340, 200)};
    }

    // The leading blade: the half disc above the centre line, centred at (702, 512).
    static QPainterPath rightBlade();
    // The trailing blade: the half disc below the centre line, centred at (322, 512).
    static QPainterPath leftBlade();
    // A blade's outline stroked into a band of the given width (round caps and joins).
    static QPainterPath band(const QPainterPath& blade, double width);
    // Translate by (512, 512), rotate by -45 degrees (counter-clockwise on screen), translate back.
    static QTransform rotation();
    // Maps the canvas onto a rectangle, each axis scaled on its own.
    static QTransform canvasTo(const QRectF& rect);
};

} // namespace norlo
