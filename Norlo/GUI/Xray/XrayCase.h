#pragma once
// The outline of a boxed desktop chassis standing on a plinth, with vent slots in the plinth.

#include <vector>

#include <QColor>
#include <QPainterPath>
#include <QRectF>

#include "Norlo/GUI/Xray/XrayFan.h"
#include "Norlo/GUI/Xray/XrayInk.h"
#include "NorloCore/ChassisLayout.h"

class QPainter;

namespace norlo {

struct XrayCase {
    struct Shell {
        QRectF rect;
        double corner = 0;
        double plinthDepth = 0; // drop of the plinth below the case's bottom edge
        double plinthInset = 0; // how far the plinth's top stays inside the case's sides
        double plinthTaper = 0; // how far each side of the plinth moves in towards its foot

        QPainterPath plinthPath() const;
    };

    static constexpr double louvrePitch = 10;
    static constexpr double louvreMargin = 4;

    // The slanted slots across the plinth band for x in `span`; none when the span is under 8 units.
    static std::vector<XraySegment> louvreSegments(const Shell& shell, ChassisLayout::Span span, double lean);

    static void drawPlinth(QPainter& painter, const Shell& shell, const XrayInk& ink);
    static void louvres(QPainter& painter, const Shell& shell, ChassisLayout::Span span, const QColor& tint,
                        double lean);
    static void draw(QPainter& painter, const Shell& shell, const XrayInk& ink);
};

} // namespace norlo
