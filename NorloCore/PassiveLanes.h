#pragma once
// The sixteen decorative airflow lanes drawn over a notebook without fans: wavy lines rising from the
// bottom of the notebook drawing, fixed (no randomness), so every frame and every run looks the same.

#include <array>
#include <vector>

#include "NorloCore/ChassisLayout.h"

namespace norlo {

struct PassiveLanes {
    // The notebook layout's space: 1000 wide, 630 high, y downwards.
    using P = ChassisLayout::P;

    struct Controls {
        P c1;
        P c2;
        bool operator==(const Controls&) const = default;
    };

    struct Lane {
        std::vector<P> points;          // 7: start and end of each of 6 segments
        std::vector<Controls> controls; // 6: the Bézier controls from point k to point k + 1
        bool warm = false;              // starts near the middle of the drawing
        double width = 1;               // stroke width
        std::array<double, 2> dash{};   // dash length, gap length
        double opacity = 1;
        double speed = 1;     // factor of the animation phase
        double phaseBase = 0; // dash phase at time 0

        // Dash phase for an animation phase.
        double offset(double phase) const { return phase * 0.34 * speed + phaseBase; }
        bool operator==(const Lane&) const = default;
    };

    static constexpr int count = 16;

    static std::vector<Lane> lanes();
};

} // namespace norlo
