#pragma once
// The all-in-one seen through its chin, the strip under the display that holds the computer: shield
// plates, the stand's neck, the exhaust vent, speakers at each end, one or two blowers over intake
// grilles, board plates wrapping round the blowers, the heatsink, power supply, die, memory and SSD.

#include "Norlo/GUI/Xray/ChassisRenderer.h"

namespace norlo {

class ChinXray : public ChassisRenderer {
public:
    static const ChinXray& shared();

    ChassisLayout layout(int fanCount) const override;
    void drawChassis(QPainter& painter, const ChassisLayout& layout,
                     const XrayTelemetry& telemetry) const override;
    void drawFurniture(QPainter& painter, const ChassisLayout& layout,
                       const XrayTelemetry& telemetry) const override;
    void drawLabels(QPainter& painter, const ChassisLayout& layout,
                    const XrayTelemetry& telemetry) const override;
    // Five lanes from the seat, round its blower, to its side of the vent; none without a vent.
    std::vector<XrayPath> lanes(const ChassisLayout& layout, int seat) const override;
    // The bottom edge, and a round fade where the air leaves into the page at the vent.
    std::vector<XrayFade> fades(const ChassisLayout& layout) const override;

private:
    static void drawStand(QPainter& p, const ChassisLayout& layout, const XrayInk& ink);
    static void drawVent(QPainter& p, const ChassisLayout& layout, const XrayInk& ink);
    static void drawIntake(QPainter& p, const ChassisLayout& layout, const XrayInk& ink);
    static void drawBoards(QPainter& p, const ChassisLayout& layout, const XrayInk& ink);
    static void drawChips(QPainter& p, const XrayInk& ink);
    static void drawSpreader(QPainter& p, double soc, XrayGlowCache* glows);
    static void drawSupply(QPainter& p, const XrayInk& ink);
    static void drawSilicon(QPainter& p, const XrayTelemetry& telemetry);
};

} // namespace norlo
