#include "Norlo/GUI/Xray/ChassisAir.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QPainter>

#include "Norlo/GUI/Xray/XrayBands.h"
#include "Norlo/GUI/Xray/XrayFan.h"
#include "Norlo/GUI/Xray/XrayInk.h"

namespace norlo {

namespace {

// How far past the lanes' layer an air frame can paint, in layout units: three radii of the widest glow's
// blur (9) and its layer's rounding.
constexpr double airSpread = 30;

} // namespace

void applyChassisZoom(QPainter& p, QSizeF view, double layoutWidth, double zoom, QPointF anchor) {
    if (zoom != 1) {
        p.translate((1 - zoom) * view.width() * anchor.x(), (1 - zoom) * view.height() * anchor.y());
    }
    const double s = layoutWidth > 0 ? view.width() / layoutWidth * zoom : 0;
    p.scale(s, s);
}

bool ChassisAirInputs::sameCanvas(const ChassisAirInputs& other) const {
    return size == other.size && dpr == other.dpr && zoom == other.zoom && anchor == other.anchor &&
           layout == other.layout && lanes == other.lanes && blades == other.blades && ink == other.ink &&
           fades == other.fades;
}

void ChassisAir::paint(QPainter& p, const ChassisAirInputs& in, bool ontoClear, StalePixels* stale) {
    if ((!in.lanes && !in.blades) || in.ink == nullptr) {
        if (stale != nullptr) {
            stale->clearBut();
        }
        return;
    }
    const ChassisLayout& l = in.layout;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setClipRect(QRectF(0, 0, in.size.width(), in.size.height()));
    applyChassisZoom(p, in.size, l.width, in.zoom, in.anchor);
    const bool drawn = in.lanes && in.sprites != nullptr &&
                       in.sprites->draw(p, in.groups, in.fades, *in.ink, ontoClear, stale, in.lanesKey);
    // Whatever the pictures left stale goes before anything else is drawn.
    if (stale != nullptr) {
        stale->clearBut();
    }
    if (in.lanes && !drawn) {
        XrayLanes::draw(p, in.groups, in.fades, *in.ink);
    }
    if (in.blades) {
        for (int i : l.seatsBackToFront()) {
            const auto& seat = l.seats[static_cast<std::size_t>(i)];
            const double phase = ChassisXrayRules::bladePhase(i, in.motion);
            if (in.sprites == nullptr || !in.sprites->blades().draw(p, seat, phase, *in.ink)) {
                XrayFan::blades(p, seat, phase, *in.ink);
            }
        }
    }
    p.restore();
}

// What XrayLanes::layerBounds gives, or a little more around a quadratic curve, from the lanes' points
// alone: making the lanes' painter paths for it cost more than composing a frame.
QRectF ChassisAir::laneArea(const std::vector<XrayLaneGroup>& groups) {
    double left = std::numeric_limits<double>::infinity();
    double top = left;
    double right = -left;
    double bottom = -left;
    for (const auto& group : groups) {
        for (const auto& lane : group.lanes) {
            for (const auto& element : lane.elements) {
                const int count = element.kind == XrayPath::Kind::close   ? 0
                                  : element.kind == XrayPath::Kind::quad  ? 2
                                  : element.kind == XrayPath::Kind::cubic ? 3
                                                                          : 1;
                for (int k = 0; k < count; ++k) {
                    const QPointF& q = element.points[static_cast<std::size_t>(k)];
                    left = std::min(left, q.x());
                    right = std::max(right, q.x());
                    top = std::min(top, q.y());
                    bottom = std::max(bottom, q.y());
                }
            }
        }
    }
    const QRectF bounds(QPointF(left, top), QPointF(right, bottom));
    return right < left || bounds.isEmpty() ? QRectF() : bounds.adjusted(-30, -30, 30, 30);
}

QRect ChassisAir::extent(const ChassisAirInputs& in) {
    const QRect view(QPoint(0, 0), in.size);
    if ((!in.lanes && !in.blades) || in.ink == nullptr) {
        return {};
    }
    const ChassisLayout& l = in.layout;
    QRectF area;
    if (in.lanes) {
        area |= in.laneArea ? *in.laneArea : laneArea(in.groups);
    }
    if (in.blades) {
        for (const auto& seat : l.seats) {
            const double hh = XrayFan::halfHeight(seat);
            area |= QRectF(seat.center.x - seat.radius, seat.center.y - hh, 2 * seat.radius, 2 * hh);
        }
    }
    if (area.isEmpty()) {
        return {};
    }
    // The widest glow spreads three of its blur radii past the lanes' layer; then a few points for the
    // layers' pixel rounding and antialiasing.
    area.adjust(-airSpread, -airSpread, airSpread, airSpread);
    const XrayViewMap map = XrayViewMap::of(in.size, l.width, in.zoom, in.anchor);
    return QRectF(map.map(area.topLeft()), map.map(area.bottomRight()))
               .toAlignedRect()
               .adjusted(-3, -3, 3, 3) &
           view;
}

QImage ChassisAir::render(const ChassisAirInputs& in) {
    const QImage image = drawAirFrame(
        in.canvases.get(), in.size, in.dpr, in.canvases != nullptr ? extent(in) : QRect(),
        [&in](QPainter& p, bool ontoClear, StalePixels* stale) { paint(p, in, ontoClear, stale); });
    return image;
}

} // namespace norlo
