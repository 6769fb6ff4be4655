#pragma once
// Geometry of the heat-flow (Sankey) diagram: the SoC's power split into one ribbon per fan and a
// passive remainder, stacked bands, and boxes placed without overlapping. Watts and points.

#include <vector>

#include "NorloCore/FanCurve.h"

namespace norlo {

struct Sankey {
    struct Band {
        double a = 0; // top edge on the gapped side
        double b = 0; // bottom edge on the gapped side
        double c = 0; // top edge on the contiguous side
        double d = 0; // bottom edge on the contiguous side

        double gappedCenter() const { return (a + b) * 0.5; }
        double contiguousCenter() const { return (c + d) * 0.5; }
        double height() const { return b - a; }

        bool operator==(const Band&) const = default;
    };

    struct Apportioned {
        std::vector<double> fans;
        double passive = 0;

        bool operator==(const Apportioned&) const = default;
    };

    struct Box {
        double top = 0;
        double height = 0;

        bool operator==(const Box&) const = default;
    };

    // Heat carried by one fan: 8 W at its hardware minimum (and below), 26 W at full speed (and
    // above), straight between.
    static double fanHeat(double rpm, const FanGrid& grid);
    // Scales the fans' heats down by one factor when together they exceed total − reserve; the passive
    // path takes the rest and never less than reserve. A fan heat that is not finite counts as 0.
    static Apportioned apportioned(const std::vector<double>& fanHeats, double total, double reserve);
    // One band per height: edge to edge on the contiguous side, gap apart on the gapped side.
    static std::vector<Band> stackedBands(const std::vector<double>& heights, double gappedStart,
                                          double contiguousStart, double gap);
    // Boxes centred on centers where they fit, each at least minHeight tall, pushed down to clear the
    // one above by gap, then the column moved up by any overflow past limit, but not above 0. Lists of
    // different lengths are taken as long as the shorter one.
    static std::vector<Box> boxTops(const std::vector<double>& centers, const std::vector<double>& heights,
                                    double minHeight, double gap, double limit);
};

} // namespace norlo
