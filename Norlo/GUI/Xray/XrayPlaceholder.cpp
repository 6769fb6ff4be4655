/*
 * Paints a chassis layout at rest, from back to front: the case, the fan housings, the air lanes,
 * then the blades over the air. The layout is fixed at construction from the family and the fan
 * count at that moment, so a later change in the count does not reach it. Each paint looks up the
 * ink afresh, which is why a change of scheme needs just a repaint.
 */
#include "Norlo/GUI/Xray/XrayPlaceholder.h"

#include <QPainter>

#include "Norlo/AppCore/Model/SheetModel.h"
#include "Norlo/GUI/Kit/Shapes.h"
#include "Norlo/GUI/Xray/ChassisRenderer.h"
#include "Norlo/GUI/Xray/XrayFan.h"
#include "Norlo/GUI/Xray/XrayLanes.h"

namespace norlo {

XrayPlaceholder::XrayPlaceholder(ChassisFamily family, SheetModel& model, bool lightScheme, QWidget* parent)
    : XraySchematic(parent), model_(model),
      layout_(ChassisLayout::of(family, static_cast<int>(model.service().fans().size()))),
      light_(lightScheme) {
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void XrayPlaceholder::setLightScheme(bool light) {
    light_ = light;
    update();
}

void XrayPlaceholder::paintEvent(QPaintEvent*) {
    const XrayInk& ink = XrayInk::of(light_);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    // The width divides in the scale below, so a layout without one paints nothing.
    if (layout_.width <= 0) {
        return;
    }
    // Both axes scale by the width, so circles stay round; the widget's height is not consulted,
    // and a height of another proportion leaves space or cuts the drawing off.
    p.scale(width() / layout_.width, width() / layout_.width);
    const QRectF canvas(0, 0, layout_.width, layout_.height);
    const QRectF body = canvas.adjusted(24, 24, -24, -24);
    const QPainterPath shell = continuousRoundedRect(body, 24);
    p.fillPath(shell, XrayInk::at(ink.body, 0.9));
    p.strokePath(shell, QPen(XrayInk::at(ink.edge, 0.14), 1.5));
    for (int i : layout_.seatsBackToFront()) {
        XrayFan::housing(p, layout_.seats[static_cast<std::size_t>(i)], 0, ink);
    }
    std::vector<XrayLaneGroup> groups;
    // Groups go in seat order, not back to front, each with its own seat's lanes and shading.
    for (std::size_t i = 0; i < layout_.seats.size(); ++i) {
        groups.push_back({ChassisRenderer::defaultLanes(layout_, static_cast<int>(i)), 0,
                          ChassisRenderer::defaultLaneShading(layout_, static_cast<int>(i), ink)});
    }
    XrayLanes::draw(p, groups, ChassisRenderer::defaultFades(layout_), ink);
    for (int i : layout_.seatsBackToFront()) {
        XrayFan::blades(p, layout_.seats[static_cast<std::size_t>(i)], 0, ink);
    }
}

} // namespace norlo
