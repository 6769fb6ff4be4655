#pragma once
// What a chassis family's X-ray drawing provides to the host view. Renderers are stateless: each family
// has one constant instance, and every operation draws in the layout's canvas units (1000 wide, y down).

#include <vector>

#include "Norlo/GUI/Xray/XrayFade.h"
#include "Norlo/GUI/Xray/XrayInk.h"
#include "Norlo/GUI/Xray/XrayLanes.h"
#include "Norlo/GUI/Xray/XrayPath.h"
#include "Norlo/GUI/Xray/XrayTelemetry.h"
#include "NorloCore/ChassisLayout.h"

class QPainter;

namespace norlo {

class ChassisRenderer {
public:
    ChassisRenderer() = default;
    ChassisRenderer(const ChassisRenderer&) = delete;
    ChassisRenderer& operator=(const ChassisRenderer&) = delete;
    ChassisRenderer(ChassisRenderer&&) = delete;
    ChassisRenderer& operator=(ChassisRenderer&&) = delete;
    virtual ~ChassisRenderer() = default;

    // Equal layouts for equal counts: the flow field is cached by family and seat count.
    virtual ChassisLayout layout(int fanCount) const = 0;
    // The case and fixed parts under everything else.
    virtual void drawChassis(QPainter& painter, const ChassisLayout& layout,
                             const XrayTelemetry& telemetry) const = 0;
    // Whether the case's look follows the temperature: a host draws a case that does not again only for a
    // new size, scheme, unit or layout, not for each new reading.
    virtual bool caseFollowsHeat() const { return false; }
    // The parts directly under the fan housings.
    virtual void drawFurniture(QPainter& painter, const ChassisLayout& layout,
                               const XrayTelemetry& telemetry) const = 0;
    // Part labels and readings, above the air and the blades.
    virtual void drawLabels(QPainter& painter, const ChassisLayout& layout,
                            const XrayTelemetry& telemetry) const = 0;

    // The lanes of one seat, intake to exhaust. Default: the standard five, none for an index outside.
    virtual std::vector<XrayPath> lanes(const ChassisLayout& layout, int seat) const;
    // Default: the standard shading about the seat's centre, or the canvas centre for an index outside.
    virtual XrayLaneShading laneShading(const ChassisLayout& layout, int seat, const XrayInk& ink) const;
    // Default: the exhaust edge (depth 140, inset 22) then the intake edge (depth 100, inset 22).
    virtual std::vector<XrayFade> fades(const ChassisLayout& layout) const;

    // The defaults themselves, for renderers that build on them.
    static std::vector<XrayPath> defaultLanes(const ChassisLayout& layout, int seat);
    static XrayLaneShading defaultLaneShading(const ChassisLayout& layout, int seat, const XrayInk& ink);
    static std::vector<XrayFade> defaultFades(const ChassisLayout& layout);
};

} // namespace norlo
