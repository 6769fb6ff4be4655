#include "Norlo/GUI/Xray/LaptopAir.h"

#include <QPainter>

#include "Norlo/GUI/Xray/LaptopDrawing.h"
#include "Norlo/GUI/Xray/LaptopLanes.h"

namespace norlo {

bool LaptopAirInputs::sameCanvas(const LaptopAirInputs& other) const {
    return size == other.size && dpr == other.dpr && zoom == other.zoom && anchor == other.anchor &&
           fanCount == other.fanCount && lanes == other.lanes && blades == other.blades &&
           light == other.light;
}

void LaptopAir::paint(QPainter& p, const LaptopAirInputs& in) {
    if (!in.lanes && !in.blades) {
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
    if (in.lanes) {
        LaptopLanes::draw(p, in.fanCount, in.motion, ink);
    }
    if (in.blades) {
        LaptopScene scene;
        scene.fanCount = in.fanCount;
        scene.ink = &ink;
        LaptopDrawing::drawFanBlades(p, scene, in.motion);
    }
    p.restore();
}

QImage LaptopAir::render(const LaptopAirInputs& in) {
    QImage image = xrayAirCanvas(in.size, in.dpr);
    QPainter p(&image);
    paint(p, in);
    return image;
}

} // namespace norlo
