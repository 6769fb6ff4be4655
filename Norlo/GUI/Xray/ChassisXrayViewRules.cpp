/*
 * Turns the model's readings and a chassis layout into the values a frame is drawn with. One path
 * goes from readings to telemetry, and from there to the key of the still layers, the seat speeds
 * and the clock's motion; the other goes from a seat to its zoom, anchor, click target, plate and
 * card side. A seat is named throughout by its index in the layout's seat list, so speeds, labels
 * and lanes must keep that order. Nothing is stored between calls here: the clock and the painter
 * are the caller's, and sampling advances that clock.
 */
#include "Norlo/GUI/Xray/ChassisXrayViewRules.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QPainter>
#include <QPainterPath>

#include "Norlo/GUI/Xray/ChassisRenderer.h"
#include "Norlo/GUI/Xray/XrayFlowField.h"
#include "NorloCore/SensorNaming.h"

namespace norlo {

ChassisHostLayers ChassisHostLayers::of(bool snapshot, SheetModel::AirflowMode mode, bool reduceMotion,
                                        int seatCount, bool gpuAvailable) {
    using Mode = SheetModel::AirflowMode;
    const bool seats = seatCount > 0;
    ChassisHostLayers l;
    // The two layers exclude each other, so the air is not drawn twice. Advanced mode under reduce
    // motion falls back to the canvas, where lanes are drawn but airRuns stays false.
    l.gpu = mode == Mode::advanced && !snapshot && !reduceMotion && gpuAvailable;
    l.air = !l.gpu;
    // A still picture has no clock, and without seats nothing on the canvas moves.
    l.airRuns = l.air && !reduceMotion && mode != Mode::off && !snapshot && seats;
    l.lanes = l.air && mode != Mode::off && seats;
    // Blades do not depend on the airflow mode: with the mode off the lanes go, but the fans are
    // still drawn with theirs.
    l.blades = l.air && seats;
    return l;
}

// The offsets keep the anchor still while the zoom changes. With a view 500 wide, a layout 1000
// wide and an anchor at 0.5, zoom 1 gives scale 0.5 and offset 0, zoom 2 gives scale 1 and offset
// -250; layout x 500 lands on 250 both times.
XrayViewMap XrayViewMap::of(QSizeF view, double layoutWidth, double zoom, QPointF anchor) {
    XrayViewMap m;
    // The scale comes from the width alone and serves both axes, so the vertical anchor holds only
    // in a view with the layout's proportions. A layout without width gives scale 0 instead of a
    // division by zero.
    m.scale = layoutWidth > 0 ? view.width() / layoutWidth * zoom : 0;
    m.offsetX = (1 - zoom) * view.width() * anchor.x();
    m.offsetY = (1 - zoom) * view.height() * anchor.y();
    return m;
}

QPointF XrayViewMap::map(ChassisLayout::P point) const {
    return {point.x * scale + offsetX, point.y * scale + offsetY};
}

QPointF XrayViewMap::map(QPointF point) const {
    return map(ChassisLayout::P{point.x(), point.y()});
}

std::vector<std::string> ChassisXrayRules::seatLabels(int seatCount) {
    std::vector<std::string> labels;
    for (int i = 0; i < seatCount; ++i) {
        labels.push_back(SensorNaming::display(SensorNaming::fanCanonical(i, seatCount)));
    }
    return labels;
}

XrayTelemetry ChassisXrayRules::telemetry(double displayTemp, const std::vector<double>& displayRpms,
                                          int seatCount, double maxRPM, TemperatureUnit unit,
                                          const XrayInk& ink) {
    XrayTelemetry t;
    t.soc = displayTemp;
    t.watts = XrayTelemetry::estimatedWatts(displayTemp);
    for (int i = 0; i < seatCount; ++i) {
        const auto k = static_cast<std::size_t>(i);
        // The seat count decides the length, so seats and speeds stay paired: a short list is
        // filled up with 0 and surplus entries are ignored.
        t.seatRPM.push_back(k < displayRpms.size() ? displayRpms[k] : 0);
    }
    t.seatLabel = seatLabels(seatCount);
    t.maxRPM = maxRPM;
    t.unit = unit;
    // Only the address is kept, so the ink must outlive the telemetry.
    t.ink = &ink;
    return t;
}

XrayTelemetry ChassisXrayRules::telemetry(const SheetModel& model, const ChassisLayout& layout,
                                          TemperatureUnit unit, const XrayInk& ink) {
    // The seats are counted from the layout and not from the model's fans, which keeps the
    // telemetry in step with what is drawn.
    return telemetry(model.displayTemp(), model.fanDisplayRpms(), static_cast<int>(layout.seats.size()),
                     model.fan().maxRPM, unit, ink);
}

ChassisXrayRules::StillKey ChassisXrayRules::stillKey(const XrayTelemetry& telemetry, double stepSize) {
    StillKey key;
    // Rounding down makes the steps equally wide on both sides of zero. At a step of 0.25, 61.30
    // and 61.49 both give 245, and 61.50 gives 246.
    const double step = std::floor(telemetry.soc / stepSize);
    // Outside the range of a step number (a missing or absurd reading) every value keys alike.
    key.temperatureStep = std::isfinite(step) && std::abs(step) < 1e15
                              ? static_cast<long long>(step)
                              : std::numeric_limits<long long>::min();
    key.unit = telemetry.unit;
    key.ink = telemetry.ink;
    // Only the number of seats enters the key, not their speeds, so a change of fan speed alone
    // does not ask for new still layers. The ink is compared by address.
    key.seats = telemetry.seatRPM.size();
    return key;
}

std::vector<double> ChassisXrayRules::seatSpeeds(const XrayTelemetry& telemetry) {
    const double scale = std::max(telemetry.maxRPM, 1.0);
    std::vector<double> out;
    out.reserve(telemetry.seatRPM.size());
    for (double rpm : telemetry.seatRPM) {
        // The ratio is not clamped: a fan running above the maximum gives more than 1.
        out.push_back(rpm / scale);
    }
    return out;
}

ChassisXrayRules::ClockInputs ChassisXrayRules::clockInputs(const XrayTelemetry& telemetry,
                                                            const ChassisLayout& layout) {
    const std::size_t n = layout.seats.size();
    ClockInputs in;
    in.left = n > 0 ? telemetry.rpm(0) : 0;
    // The clock knows two sides only. From the third seat on a speed has no influence here, and
    // bladePhase() lets those seats turn with one of the two.
    in.right = n >= 2 ? telemetry.rpm(1) : in.left;
    in.maxRPM = telemetry.maxRPM;
    in.hasFans = n > 0;
    return in;
}

AirflowFrame ChassisXrayRules::sample(AirflowClock& clock, double date, const XrayTelemetry& telemetry,
                                      const ChassisLayout& layout, bool reduceMotion) {
    if (reduceMotion) {
        return {};
    }
    const ClockInputs in = clockInputs(telemetry, layout);
    // The clock is advanced by this call, so it belongs in the frame's tick and not in a helper
    // that may run several times a frame.
    return clock.sample(date, in.left, in.right, in.maxRPM, in.hasFans, true);
}

std::string ChassisXrayRules::flowFieldId(const ChassisLayout& layout) {
    return std::string(toString(layout.family)) + "-" + std::to_string(layout.seats.size());
}

const XrayFlowField& ChassisXrayRules::flowField(const ChassisRenderer& renderer,
                                                 const ChassisLayout& layout) {
    return XrayFlowField::make(layout, flowFieldId(layout),
                               [&renderer, &layout](int seat) { return renderer.lanes(layout, seat); });
}

double ChassisXrayRules::bladePhase(int seat, const AirflowFrame& motion) {
    // With three seats, seats 0 and 2 share the left phase and seat 1 has the right one.
    return seat % 2 != 0 ? motion.right : motion.left;
}

std::vector<XrayLaneGroup> ChassisXrayRules::laneGroups(const ChassisRenderer& renderer,
                                                        const ChassisLayout& layout,
                                                        const AirflowFrame& motion, const XrayInk& ink) {
    std::vector<XrayLaneGroup> groups;
    for (int i = 0; i < static_cast<int>(layout.seats.size()); ++i) {
        groups.push_back(
            {renderer.lanes(layout, i), bladePhase(i, motion), renderer.laneShading(layout, i, ink)});
    }
    return groups;
}

double ChassisXrayRules::housingHighlight(int seat, std::optional<int> focused, std::optional<int> hovered) {
    // Focus is tested first, so an inspected fan keeps its full highlight while the pointer is on
    // it. An empty optional equals no seat index.
    if (focused == seat) {
        return 1;
    }
    return hovered == seat ? 0.4 : 0;
}

namespace {

// Gives nullptr for an index outside the list, so the callers choose their own fallback. The
// pointer leads into the layout's own list and must not outlive it.
const ChassisLayout::Seat* seatAt(const ChassisLayout& layout, int seat) {
    return seat >= 0 && static_cast<std::size_t>(seat) < layout.seats.size()
               ? &layout.seats[static_cast<std::size_t>(seat)]
               : nullptr;
}

} // namespace

double ChassisXrayRules::inspectionZoom(const ChassisLayout& layout, int seat) {
    const auto* s = seatAt(layout, seat);
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // radii.
    if (s == nullptr || !(s->radius > 0) || !std::isfinite(s->radius)) {
        return maxInspectionZoom;
    }
    // In a layout 1000 wide, a radius of 250 gives 970 / 500 = 1.94, while a radius of 200 gives
    // 2.425 and is cut to 2.2.
    return std::min(layout.width * diameterShare / (2 * s->radius), maxInspectionZoom);
}

QPointF ChassisXrayRules::zoomAnchor(const ChassisLayout& layout, int seat) {
    const auto* s = seatAt(layout, seat);
    if (s == nullptr || !(layout.width > 0) || !(layout.height > 0)) {
        return {0.5, 0.5};
    }
    return {s->center.x / layout.width, s->center.y / layout.height};
}

CardSide ChassisXrayRules::cardSide(const ChassisLayout& layout, int seat) {
    if (layout.aspectRatio() >= wideLayout) {
        const auto* s = seatAt(layout, seat);
        const double x = s != nullptr ? s->center.x : 0;
        // In a wide layout the card takes the half the fan is not in: a centre at 300 of 1000 puts
        // it trailing, one at exactly 500 leading. Narrower layouts go by the index alone.
        return x < layout.width * 0.5 ? CardSide::trailing : CardSide::leading;
    }
    return seat == 0 ? CardSide::leading : CardSide::trailing;
}

ChassisXrayRules::TargetShape ChassisXrayRules::target(const ChassisLayout::Seat& seat,
                                                       const XrayViewMap& map) {
    const double r = seat.radius;
    const double w = 2 * r * map.scale;
    // The aspect is width over height; the floor of 0.01 keeps a zero aspect from dividing by
    // zero.
    const double fullHeight = 2 * r / std::max(seat.aspect, 0.01);
    const double h = fullHeight * map.scale;
    // A round seat takes its radius as the corner, which makes a circle at aspect 1. A cut rotor
    // gets a gently rounded box: radius 50 at aspect 2 is 50 high with corner 14, and from a
    // height of about 64 the corner stays at 18.
    const double k = seat.aspect > cutRotorAspect ? std::min(fullHeight * 0.28, 18.0) : r;
    const QPointF c = map.map(seat.center);
    return {QRectF(c.x() - w / 2, c.y() - h / 2, w, h), k * map.scale};
}

ChassisLayout::P ChassisXrayRules::plateCentre(const ChassisLayout::Seat& seat) {
    // Both conditions are needed: a cut rotor keeps its plate on its centre however small it is. A
    // round fan of radius 50 at y 200 has its plate at 200 - 50 - 23 = 127, above it since y grows
    // downwards.
    const bool floats = seat.radius < smallFan && seat.aspect <= cutRotorAspect;
    return {seat.center.x, floats ? seat.center.y - seat.radius - plateLift : seat.center.y};
}

double ChassisXrayRules::cardFraction(double shown, double minRPM, double maxRPM) {
    const double q = (shown - minRPM) / std::max(maxRPM - minRPM, 1.0);
    // NaN has to be caught before the clamp, which would pass it through. A speed of 2000 between
    // 1000 and 5000 gives 0.25.
    return std::isnan(q) ? 0 : std::clamp(q, 0.0, 1.0);
}

void ChassisXrayRules::drawHubCaps(QPainter& painter, const ChassisLayout& layout, const XrayInk& ink) {
    painter.save();
    // Back to front, so that where caps overlap the nearer seat's lies on top.
    for (int i : layout.seatsBackToFront()) {
        const auto& seat = layout.seats[static_cast<std::size_t>(i)];
        if (seat.aspect > cutRotorAspect) {
            continue;
        }
        const QPointF c = toPoint(seat.center);
        QRectF cap;
        double fill = 0.86;
        double stroke = 0.14;
        if (seat.radius < smallFan) {
            cap = QRectF(c.x() - 11, c.y() - 11, 22, 22);
            fill = 0.9;
            stroke = 0.16;
        } else {
            // The cap grows with the fan but not below 38: a radius of 80 gets 38, a radius of 100
            // gets 41. Small fans have the fixed radius 11 above.
            const double t = std::max(0.41 * seat.radius, 38.0);
            cap = QRectF(c.x() - t, c.y() - t, 2 * t, 2 * t);
        }
        painter.setBrush(XrayInk::at(ink.well, fill));
        painter.setPen(QPen(XrayInk::at(ink.edge, stroke), 1));
        painter.drawEllipse(cap);
    }
    painter.restore();
}

} // namespace norlo
