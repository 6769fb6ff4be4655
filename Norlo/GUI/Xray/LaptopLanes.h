#pragma once
// The laptop X-ray's airflow: five lanes per blower from the side vent around the impeller to the hinge,
// the sixteen rising lanes of a fanless laptop, and the flow field of the GPU layer.

#include <vector>

#include <QPointF>

#include "Norlo/AppCore/Model/AirflowClock.h"
#include "Norlo/GUI/Xray/XrayFlowField.h"
#include "Norlo/GUI/Xray/XrayInk.h"
#include "Norlo/GUI/Xray/XrayLanes.h"
#include "NorloCore/PassiveLanes.h"

class QPainter;

namespace norlo {

struct LaptopLanes {
    static constexpr int laneCount = 5;
    static constexpr int laneLength = 224;

    // One lane: entry point, 44 intake samples, the 131-point spiral, 48 exit samples to (exitX, 44).
    static std::vector<QPointF> lanePoints(double cx, double cy, double ex, double ey, bool cw, double a0,
                                           double sweep, double r0, double r1, double exitX);
    static const std::vector<XrayPath>& leftLanes();
    static const std::vector<XrayPath>& rightLanes();
    // The lanes of a seat: the left set for seat 0, the right set for every other seat.
    static const std::vector<XrayPath>& lanes(int seat) { return seat == 0 ? leftLanes() : rightLanes(); }

    // Side intake low to the hinge high, cool to warm.
    static XrayLaneShading shading(bool left, const XrayInk& ink);
    // The top band and the two side bands that erase lanes near the case edges.
    static std::vector<XrayFade> fades();
    static XrayFade topFade();
    // One group per drawn seat: the left set on the left fan's phase, the right set on the right fan's.
    static std::vector<XrayLaneGroup> groups(int fanCount, const AirflowFrame& motion, const XrayInk& ink);

    static void draw(QPainter& p, int fanCount, const AirflowFrame& motion, const XrayInk& ink);
    static void drawPassive(QPainter& p, double phase, const XrayInk& ink);

    // "laptop-" and the seat count (at most two); the left set for seat 0, the right set for seat 1.
    static const XrayFlowField& flowField(int fanCount);
};

} // namespace norlo
