#pragma once
// The small desktop seen as a vertical section through its box: a low case on a plinth with intake
// louvres at the left of its base and exhaust louvres at the right, one blower cut through, the logic
// board with the die, memory and SSD, the power supply, and a heat pipe to a finned radiator by the
// exhaust.

#include "Norlo/GUI/Xray/ChassisRenderer.h"

namespace norlo {

class MiniSectionXray : public ChassisRenderer {
public:
    static const MiniSectionXray& shared();

    // The same one-blower layout whatever the fan count.
    ChassisLayout layout(int fanCount) const override;
    void drawChassis(QPainter& painter, const ChassisLayout& layout,
                     const XrayTelemetry& telemetry) const override;
    void drawFurniture(QPainter& painter, const ChassisLayout& layout,
                       const XrayTelemetry& telemetry) const override;
    void drawLabels(QPainter& painter, const ChassisLayout& layout,
                    const XrayTelemetry& telemetry) const override;
    // Six lanes for seat 0 (the two overhead lanes first), none for any other index.
    std::vector<XrayPath> lanes(const ChassisLayout& layout, int seat) const override;
    // One gradient for every seat: cool at the intake, warm past the rotor.
    XrayLaneShading laneShading(const ChassisLayout& layout, int seat, const XrayInk& ink) const override;
    // The bottom edge along the exhaust span, then along the intake span.
    std::vector<XrayFade> fades(const ChassisLayout& layout) const override;

private:
    static void drawRearPorts(QPainter& p, const XrayInk& ink);
    static void drawBase(QPainter& p, const ChassisLayout& layout, const XrayInk& ink);
    static void drawHeatPipe(QPainter& p, const XrayInk& ink);
    static void drawRadiator(QPainter& p, double tr, const XrayInk& ink, XrayGlowCache* glows);
    static void drawSupply(QPainter& p, const XrayInk& ink);
    static void drawBoard(QPainter& p, const XrayTelemetry& telemetry, const XrayInk& ink);
};

} // namespace norlo
