/*
 * Derives every lane from its index alone with fixed arithmetic; lanes() collects the results in
 * index order.
 */
#include "NorloCore/PassiveLanes.h"

#include <cmath>
#include <cstdlib>

namespace norlo {

namespace {

PassiveLanes::Lane laneAt(int a) {
    using P = PassiveLanes::P;
    PassiveLanes::Lane lane;
    // The remainder term makes the spacing uneven: lanes 0, 1 and 2 start at x 90, 156 and 199.
    const double x0 = 52.0 * a + 90 + (37 * a) % 23;
    const double amplitude = 12.0 * (a % 4) + 26;
    const double angle = 1.7 * a;
    P prev{x0, 612};
    lane.points.push_back(prev);
    for (int k = 1; k <= 6; ++k) {
        double h = amplitude * std::sin(angle + 1.1 * k);
        P next{prev.x + h, prev.y - 96 - 9.0 * ((a + k) % 3)};
        // Both controls lean by 0.4 of the segment's sideways step, so a segment leaves and
        // arrives in the same direction.
        lane.controls.push_back({{prev.x + 0.4 * h, prev.y - 34}, {next.x - 0.4 * h, next.y + 34}});
        lane.points.push_back(next);
        prev = next;
    }
    lane.warm = std::abs(x0 - 500) < 210;
    lane.width = 0.6 * (a % 3) + 1;
    lane.dash = {12.0 * (a % 5) + 22, 26.0 * (a % 4) + 70};
    lane.opacity = 0.12 * (a % 4) + 0.3;
    lane.speed = 0.12 * (a % 5) + 0.7;
    lane.phaseBase = 19.0 * a;
    return lane;
}

} // namespace

std::vector<PassiveLanes::Lane> PassiveLanes::lanes() {
    std::vector<Lane> out;
    out.reserve(count);
    for (int a = 0; a < count; ++a) {
        out.push_back(laneAt(a));
    }
    return out;
}

} // namespace norlo
