#pragma once
// The generic chassis cut-away, for a Mac whose chassis is not known: a rounded case with vent rows at
// the top (exhaust) and bottom (intake), the fans in one row, a fin stack over them joined to the SoC by
// heat pipes (a heat-spreader plate when there are no fans), the SoC on its deck with memory beside it.

#include "Norlo/GUI/Xray/ChassisRenderer.h"

namespace norlo {

class NeutralXray : public ChassisRenderer {
public:
    static const NeutralXray& shared();

    ChassisLayout layout(int fanCount) const override;
    void drawChassis(QPainter& painter, const ChassisLayout& layout,
                     const XrayTelemetry& telemetry) const override;
    void drawFurniture(QPainter& painter, const ChassisLayout& layout,
                       const XrayTelemetry& telemetry) const override;
    void drawLabels(QPainter& painter, const ChassisLayout& layout,
                    const XrayTelemetry& telemetry) const override;

private:
    static void drawPipes(QPainter& p, const ChassisLayout& layout, const XrayInk& ink);
    static void drawCooler(QPainter& p, const ChassisLayout& layout, double t, XrayGlowCache* glows);
    static void drawSpreader(QPainter& p, double t, const XrayInk& ink, XrayGlowCache* glows);
};

} // namespace norlo
