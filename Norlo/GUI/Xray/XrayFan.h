#pragma once
// Fan housings (with the highlight glow) and their turning blades, face-on as a disc or cut through the
// middle as a rotor seen edge-on.

#include <optional>
#include <vector>

#include <QPainterPath>
#include <QPen>
#include <QPointF>

#include "Norlo/GUI/Xray/XrayInk.h"
#include "NorloCore/ChassisLayout.h"

class QPainter;

namespace norlo {

struct XraySegment {
    QPointF a;
    QPointF b;
    bool operator==(const XraySegment&) const = default;
};

struct XrayFan {
    using Seat = ChassisLayout::Seat;

    struct Glow {
        double blur = 0;
        double innerOpacity = 0;
        bool operator==(const Glow&) const = default;
    };
    struct CutRotorBlades {
        std::vector<XraySegment> back;
        std::vector<XraySegment> front;
    };

    static constexpr int discBladeCount = 18;
    static constexpr int minCutRotorBlades = 16;
    static constexpr int maxCutRotorBlades = 40;

    // The housing's half height: radius / max(aspect, 0.01).
    static double halfHeight(const Seat& seat);
    // The glow of a highlighted housing; none at highlight 0 or below.
    static std::optional<Glow> glow(double highlight);
    // The rotation of the blades in degrees for a running phase.
    static double rotation(const Seat& seat, double phase);
    static int cutRotorBladeCount(double radius);
    static std::vector<XraySegment> discBlades(const Seat& seat, double phase);
    static CutRotorBlades cutRotorBlades(const Seat& seat, double phase);
    // The same at a rotation in degrees.
    static std::vector<XraySegment> discBladesTurned(const Seat& seat, double degrees);
    static CutRotorBlades cutRotorBladesTurned(const Seat& seat, double degrees);
    // The turn in degrees after which the blades look the same again: one blade's spacing.
    static double bladeSpacing(const Seat& seat);
    // How far from the seat's centre a blade's end lies at most, in drawing units: how far it moves, at
    // most, for a turn of one radian.
    static double bladeReach(const Seat& seat);

    // One stroke of the blades: what blades() strokes, back to front, at a rotation in degrees.
    struct BladeStroke {
        QPainterPath path;
        QPen pen;
    };
    static std::vector<BladeStroke> bladeStrokes(const Seat& seat, double degrees, const XrayInk& ink);

    static void housing(QPainter& painter, const Seat& seat, double highlight, const XrayInk& ink);
    static void blades(QPainter& painter, const Seat& seat, double phase, const XrayInk& ink);
};

} // namespace norlo
