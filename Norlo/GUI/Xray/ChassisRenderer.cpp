/*
 * Gives a chassis family its lanes, shading and fades when it overrides none of them: each virtual
 * forwards to a static default, which an override can also call and build on.
 */
#include "Norlo/GUI/Xray/ChassisRenderer.h"

namespace norlo {

std::vector<XrayPath> ChassisRenderer::lanes(const ChassisLayout& layout, int seat) const {
    return defaultLanes(layout, seat);
}

XrayLaneShading ChassisRenderer::laneShading(const ChassisLayout& layout, int seat,
                                             const XrayInk& ink) const {
    return defaultLaneShading(layout, seat, ink);
}

std::vector<XrayFade> ChassisRenderer::fades(const ChassisLayout& layout) const {
    return defaultFades(layout);
}

std::vector<XrayPath> ChassisRenderer::defaultLanes(const ChassisLayout& layout, int seat) {
    // The index is passed on unchecked, so an empty result for a seat outside rests on
    // XrayLanes::standard.
    return XrayLanes::standard(layout, seat);
}

XrayLaneShading ChassisRenderer::defaultLaneShading(const ChassisLayout& layout, int seat,
                                                    const XrayInk& ink) {
    // With three seats, 0 to 2 pass; 3 or -1 takes the canvas centre, so seats is not indexed out
    // of range, even when empty.
    const bool valid = seat >= 0 && static_cast<std::size_t>(seat) < layout.seats.size();
    const QPointF point = valid ? toPoint(layout.seats[static_cast<std::size_t>(seat)].center)
                                : QPointF(layout.width / 2, layout.height / 2);
    return XrayLanes::shading(layout, point, ink);
}

std::vector<XrayFade> ChassisRenderer::defaultFades(const ChassisLayout& layout) {
    // Depths and insets are the same for every layout; only the edges and their spans follow it.
    return {XrayFade::edge(layout.exhaust, layout, 140, 22, layout.exhaustSpan),
            XrayFade::edge(layout.intake, layout, 100, 22, layout.intakeSpan)};
}

} // namespace norlo
