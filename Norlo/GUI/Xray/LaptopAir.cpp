#include "Norlo/GUI/Xray/LaptopAir.h"

#include <algorithm>
#include <cmath>

#include <QPainter>

#include "Norlo/GUI/Kit/Blur.h"
#include "Norlo/GUI/Xray/LaptopDrawing.h"
#include "Norlo/GUI/Xray/LaptopLanes.h"
#include "Norlo/GUI/Xray/XrayLaneSprites.h"

namespace norlo {

namespace {

// Where the lanes of `fans` blowers and their blades lie, in canvas units, the glow's spread included.
QRectF airArea(int fans) {
    QRectF area;
    for (int seat = 0; seat < std::min(fans, 2); ++seat) {
        for (const XrayPath& lane : LaptopLanes::lanes(seat)) {
            for (const XrayPath::Element& element : lane.elements) {
                // The lanes are polylines: each element's first point is on the lane.
                area |= QRectF(element.points[0], QSizeF(0, 0)).adjusted(-0.5, -0.5, 0.5, 0.5);
            }
        }
        // The blades' tips turn on a circle about the seat.
        constexpr double tip = 66;
        const QPointF c = LaptopDrawing::seatCenter(seat);
        area |= QRectF(c.x() - tip, c.y() - tip, 2 * tip, 2 * tip);
    }
    return area.isEmpty() ? area
                          : area.adjusted(-LaptopAir::airSpread, -LaptopAir::airSpread, LaptopAir::airSpread,
                                          LaptopAir::airSpread);
}

// A seat's blades as the stored pictures take them.
XrayBladeSprites::Rotor bladeRotor(int seat) {
    // Past the blades' reach, their round caps and the pen's antialiasing.
    constexpr double reach = 66;
    constexpr double pad = 5;
    const QPointF c = LaptopDrawing::seatCenter(seat);
    XrayBladeSprites::Rotor rotor;
    // Told apart from the chassis' seats by the last entry.
    rotor.key = {c.x(), c.y(), reach, 0, 0, -1};
    rotor.spacing = 20;
    rotor.reach = reach;
    rotor.swept = QRectF(c.x() - reach - pad, c.y() - reach - pad, 2 * (reach + pad), 2 * (reach + pad));
    rotor.strokesAt = [seat](double degrees, const XrayInk& ink) {
        return std::vector<XrayFan::BladeStroke>{LaptopDrawing::bladeStroke(seat, degrees, ink)};
    };
    return rotor;
}

const QRectF& airAreaOf(int fans) {
    // The lanes never change: their area is found once for each number of blowers drawn.
    static const QRectF one = airArea(1);
    static const QRectF two = airArea(2);
    return fans >= 2 ? two : one;
}

} // namespace

bool LaptopAirInputs::sameCanvas(const LaptopAirInputs& other) const {
    return size == other.size && dpr == other.dpr && zoom == other.zoom && anchor == other.anchor &&
           fanCount == other.fanCount && lanes == other.lanes && blades == other.blades &&
           light == other.light;
}

std::vector<XrayLaneGroup> LaptopAir::groups(const LaptopAirInputs& in) {
    return in.groups.empty() ? LaptopLanes::groups(in.fanCount, in.motion, XrayInk::of(in.light)) : in.groups;
}

void LaptopAir::paint(QPainter& p, const LaptopAirInputs& in, bool ontoClear, StalePixels* stale) {
    if (!in.lanes && !in.blades) {
        if (stale != nullptr) {
            stale->clearBut();
        }
        return;
    }
    const double w = in.size.width();
    const double h = in.size.height();
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setClipRect(QRectF(0, 0, w, h));
    const double z = in.zoom;
    p.translate((1 - z) * in.anchor.x() * w, (1 - z) * in.anchor.y() * h);
    p.scale(w / LaptopDrawing::canvasWidth * z, w / LaptopDrawing::canvasWidth * z);
    const XrayInk& ink = XrayInk::of(in.light);
    // A fanless laptop's rising lanes curve and drift on a phase of their own: they are drawn straight.
    const bool stored =
        in.lanes && in.fanCount > 0 && in.sprites != nullptr &&
        in.sprites->draw(p, groups(in), LaptopLanes::fades(), ink, ontoClear, stale, in.lanesKey);
    // Whatever the pictures left stale goes before anything else is drawn.
    if (stale != nullptr) {
        stale->clearBut();
    }
    if (in.lanes && !stored) {
        if (in.fanCount > 0) {
            XrayLanes::draw(p, groups(in), LaptopLanes::fades(), ink);
        } else {
            LaptopLanes::drawPassive(p, in.motion.flow, ink);
        }
    }
    if (in.blades) {
        LaptopScene scene;
        scene.fanCount = in.fanCount;
        scene.ink = &ink;
        // From the blades' pictures while the air runs: each seat turned to the pictures' nearest step.
        int seat = 0;
        while (in.sprites != nullptr && seat < scene.seats() &&
               in.sprites->blades().draw(p, bladeRotor(seat), LaptopDrawing::bladeRotation(seat, in.motion),
                                         ink)) {
            ++seat;
        }
        if (seat == 0) {
            LaptopDrawing::drawFanBlades(p, scene, in.motion);
        }
        // The pictures that passed their limit at a later seat: the rest stroked straight.
        for (; seat > 0 && seat < scene.seats(); ++seat) {
            const XrayFan::BladeStroke stroke =
                LaptopDrawing::bladeStroke(seat, LaptopDrawing::bladeRotation(seat, in.motion), ink);
            p.strokePath(stroke.path, stroke.pen);
        }
    }
    p.restore();
}

QRect LaptopAir::extent(const LaptopAirInputs& in) {
    const QRect view(QPoint(0, 0), in.size);
    if (!in.lanes && !in.blades) {
        return {};
    }
    // The fanless lanes rise over the whole case.
    if (in.fanCount <= 0) {
        return view;
    }
    const QRectF& area = airAreaOf(in.fanCount);
    const double w = in.size.width();
    const double h = in.size.height();
    const double scale = w / LaptopDrawing::canvasWidth * in.zoom;
    const QPointF offset((1 - in.zoom) * in.anchor.x() * w, (1 - in.zoom) * in.anchor.y() * h);
    // A few points more for the layers' pixel rounding and antialiasing.
    return QRectF(area.topLeft() * scale + offset, area.bottomRight() * scale + offset)
               .toAlignedRect()
               .adjusted(-3, -3, 3, 3) &
           view;
}

QImage LaptopAir::render(const LaptopAirInputs& in) {
    QImage image = drawAirFrame(
        in.canvases.get(), in.size, in.dpr, extent(in),
        [&in](QPainter& p, bool ontoClear, StalePixels* stale) { paint(p, in, ontoClear, stale); });
    return image;
}

} // namespace norlo
