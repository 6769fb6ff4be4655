#pragma once
// The compact workstation seen from the side, in section: a case on a plinth drawing air through
// louvres in its base, two cut rotors one behind the other, the logic board with the die, memory and
// SSD, a heat pipe to a finned heat sink, and a perforated rear wall where the air leaves.

#include "Norlo/GUI/Xray/ChassisRenderer.h"

namespace norlo {

class StudioSectionXray : public ChassisRenderer {
public:
    static const StudioSectionXray& shared();

    // The same two-seat layout whatever the fan count.
    ChassisLayout layout(int fanCount) const override;
    void drawChassis(QPainter& painter, const ChassisLayout& layout,
                     const XrayTelemetry& telemetry) const override;
    // The rear wall's perforations take the warmth of the air leaving through them.
    bool caseFollowsHeat() const override { return true; }
    void drawFurniture(QPainter& painter, const ChassisLayout& layout,
                       const XrayTelemetry& telemetry) const override;
    void drawLabels(QPainter& painter, const ChassisLayout& layout,
                    const XrayTelemetry& telemetry) const override;
    // The near rotor's lanes for seat 0, the far rotor's for any other.
    std::vector<XrayPath> lanes(const ChassisLayout& layout, int seat) const override;
    std::vector<XrayFade> fades(const ChassisLayout& layout) const override;

private:
    static void drawRearFace(QPainter& p, double soc, const XrayInk& ink);
    static void drawBaseRing(QPainter& p, const ChassisLayout& layout, const XrayInk& ink);
    static void drawFrontPorts(QPainter& p, const XrayInk& ink);
    static void drawPipe(QPainter& p, const XrayInk& ink);
    static void drawSink(QPainter& p, double soc, const XrayInk& ink, XrayGlowCache* glows);
    static void drawBoard(QPainter& p, const XrayTelemetry& telemetry, const XrayInk& ink);
};

} // namespace norlo
