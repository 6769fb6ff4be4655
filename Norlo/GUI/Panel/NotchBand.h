#pragma once
// The readings on the band's two shoulders: each side's stats in a row, drawn in inks that move with the
// morph from light greys on the black band to the card's text colours.

#include <vector>

#include <QPainter>
#include <QRectF>

#include "NorloCore/NotchLayout.h"

namespace norlo {

class AppSettings;
class SheetModel;

struct NotchBand {
    static constexpr double padding = 12;
    static constexpr double spacing = 10;
    static constexpr double markSize = 16;
    static constexpr double numberSize = 12;
    static constexpr double letterSize = 9;
    static constexpr double fanSpacing = 3;

    // The natural width of one shoulder's row: 0 for an empty side.
    static double shoulderWidth(const std::vector<NotchStat>& stats, const SheetModel& model,
                                const AppSettings& settings);
    // Both shoulders take the wider side's width, so the band is symmetric about the notch.
    static double bandWidth(const NotchLayout::Shoulders& sides, double gap, const SheetModel& model,
                            const AppSettings& settings);
    static bool isEmpty(const NotchLayout::Shoulders& sides) {
        return sides.left.empty() && sides.right.empty();
    }

    // Paints a shoulder's row in `box`, against its trailing edge (left shoulder) or leading edge.
    static void paintShoulder(QPainter& painter, const QRectF& box, bool againstTrailing,
                              const std::vector<NotchStat>& stats, const SheetModel& model,
                              const AppSettings& settings, double p, bool viewDark);
};

} // namespace norlo
