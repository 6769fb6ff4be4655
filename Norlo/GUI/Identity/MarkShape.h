#pragma once
// The brand mark in its three styles as shapes, and the painters that fill them in one colour or in the
// brand colours.

#include <QColor>
#include <QPainterPath>
#include <QRectF>

#include "Norlo/AppCore/Settings/IdentityStyles.h"
#include "Norlo/GUI/Identity/MarkGeometry.h"

class QPainter;

namespace norlo {

struct MarkColors {
    static QColor brandBlue() { return {46, 155, 214}; }
    static QColor wheat() { return {228, 179, 99}; }
};

// The blade mark, stretched to fill the rectangle.
struct MarkShape {
    double weight = MarkGeometry::bladeWeight;

    QPainterPath path(const QRectF& rect) const;
};

// A broken ring with a hub and one spoke, sized by the rectangle's shorter side and centred in it.
struct RingMarkShape {
    QPainterPath path(const QRectF& rect) const;
};

// A disc of 0.56 of the rectangle's shorter side, centred in it.
struct DotMarkShape {
    QPainterPath path(const QRectF& rect) const;
};

// The shape of a style: the blades at the standard weight, the ring or the dot.
QPainterPath markPath(MarkStyle style, const QRectF& rect);

// A style's mark in one colour (the status item's template, a foreground ink).
struct StyledMark {
    MarkStyle style = MarkStyle::blades;
    void paint(QPainter& painter, const QRectF& rect, const QColor& ink) const;
};

// The blade mark in brand blue with its wheat hub; the hub stays a circle sized by the shorter side.
struct ColorMark {
    void paint(QPainter& painter, const QRectF& rect) const;
};

// A style's mark in colour: the coloured blade mark, or the ring or dot in brand blue.
struct StyledColorMark {
    MarkStyle style = MarkStyle::blades;
    void paint(QPainter& painter, const QRectF& rect) const;
};

} // namespace norlo
