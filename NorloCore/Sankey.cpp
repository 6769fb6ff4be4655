/*
 * Computes the numbers behind the heat-flow diagram: watts per fan from its speed, the split of
 * the total between fans and passive path, and the positions of ribbons and boxes. The functions
 * keep no state, and their results keep the order of the input lists.
 */
#include "NorloCore/Sankey.h"

#include <algorithm>
#include <cmath>

#include "NorloCore/ConstantControl.h"

namespace norlo {

double Sankey::fanHeat(double rpm, const FanGrid& grid) {
    // The fan's place in its range, 0 … 1, as the constant-speed slider measures it.
    return 8 + 18 * ConstantControl::fraction(rpm, grid);
}

Sankey::Apportioned Sankey::apportioned(const std::vector<double>& fanHeats, double total, double reserve) {
    Apportioned out;
    out.fans.reserve(fanHeats.size());
    double sum = 0;
    for (double heat : fanHeats) {
        // A bad heat becomes 0 instead of being dropped, so each result keeps the index of its
        // fan.
        out.fans.push_back(std::isfinite(heat) ? heat : 0);
        sum += out.fans.back();
    }
    double budget = total - reserve;
    // Heats of 20 and 20 with total 40 and reserve 10 leave a budget of 30: the factor is 0.75,
    // each fan gets 15 and the passive path 10. Testing sum > 0 keeps the division defined.
    if (sum > budget && sum > 0) {
        double factor = budget / sum;
        sum = 0;
        for (double& heat : out.fans) {
            heat *= factor;
            sum += heat;
        }
    }
    out.passive = total - sum;
    // Written as a negation so that a NaN, which fails every comparison, also ends up as reserve.
    if (!(out.passive >= reserve)) {
        out.passive = reserve;
    }
    return out;
}

std::vector<Sankey::Band> Sankey::stackedBands(const std::vector<double>& heights, double gappedStart,
                                               double contiguousStart, double gap) {
    std::vector<Band> bands;
    bands.reserve(heights.size());
    double g = gappedStart;
    double c = contiguousStart;
    for (double h : heights) {
        // Heights 10 and 20 with both starts 0 and gap 4 give {0, 10, 0, 10} and {14, 34, 10, 30}.
        bands.push_back({g, g + h, c, c + h});
        c += h;
        g += h + gap;
    }
    return bands;
}

std::vector<Sankey::Box> Sankey::boxTops(const std::vector<double>& centers,
                                         const std::vector<double>& heights, double minHeight, double gap,
                                         double limit) {
    size_t count = std::min(centers.size(), heights.size());
    std::vector<Box> boxes;
    boxes.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        double height = heights[i] < minHeight ? minHeight : heights[i];
        double top = centers[i] - height / 2;
        if (!boxes.empty()) {
            double below = boxes.back().top + boxes.back().height + gap;
            if (below > top) {
                top = below;
            }
        }
        boxes.push_back({top, height});
    }
    if (boxes.empty()) {
        return boxes;
    }
    double overflow = boxes.back().top + boxes.back().height - limit;
    if (overflow > 0) {
        // The shift stops at the first box's top: with that top at 5 and an overflow of 8 the
        // column moves up 5 and still ends 3 past limit.
        double shift = boxes.front().top < overflow ? boxes.front().top : overflow;
        for (Box& box : boxes) {
            box.top -= shift;
        }
    }
    return boxes;
}

} // namespace norlo
