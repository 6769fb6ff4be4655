#include "Norlo/GUI/Xray/SeatReadoutPlate.h"

#include <algorithm>

#include <QFontMetricsF>
#include <QPainter>

#include "Norlo/GUI/Kit/Fonts.h"
#include "Norlo/GUI/Kit/Shapes.h"
#include "NorloCore/NumberFormat.h"
#include "NorloCore/SaturatingInt.h"

namespace norlo {

SeatReadoutPlate::Form SeatReadoutPlate::form(const ChassisLayout::Seat& seat) {
    if (seat.aspect > 1.6) {
        return {Kind::largeBox, 156, 52, 12, 0.14, 11, 16, 3};
    }
    if (seat.radius < 64) {
        return {Kind::smallBox, 104, 34, 9, 0.13, 9, 13, 1};
    }
    const double side = 2 * std::max(0.41 * seat.radius, 38.0);
    return {Kind::frameless, side, side, 0, 0, 11, 16, 6};
}

QString SeatReadoutPlate::speedText(double rpm) {
    return QString::fromStdString(formatRPM(rpm));
}

QRectF SeatReadoutPlate::frame(const ChassisLayout::Seat& seat, double scale, QPointF center) {
    const Form f = form(seat);
    const QSizeF size(f.width * scale, f.height * scale);
    return {center - QPointF(size.width() / 2, size.height() / 2), size};
}

void SeatReadoutPlate::paint(QPainter& painter, QPointF center, const ChassisLayout::Seat& seat, double scale,
                             const QString& label, double rpm, const XrayInk& ink) {
    const Form f = form(seat);
    const double s = scale;
    const QRectF box = frame(seat, s, center);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (f.kind != Kind::frameless) {
        const QPainterPath shape = continuousRoundedRect(box, f.corner * s);
        painter.fillPath(shape, XrayInk::at(ink.well, 0.9));
        painter.strokePath(shape, QPen(XrayInk::at(ink.edge, f.borderOpacity), 1));
    }
    QFont labelFont = painter.font();
    labelFont.setPixelSize(std::max(1, saturatingInt(f.labelSize * s, Rounding::toNearest)));
    labelFont.setWeight(QFont::Normal);
    const QFont speedFont = Fonts::mono(std::max(1.0, f.speedSize * s), QFont::Medium);
    const QFontMetricsF lm(labelFont);
    const QFontMetricsF sm(speedFont);
    const double spacing = f.gap * s;
    const double total = lm.height() + spacing + sm.height();
    const double top = center.y() - total / 2;
    const QString speed = speedText(rpm);
    painter.setFont(labelFont);
    painter.setPen(ink.label);
    painter.drawText(QRectF(center.x() - box.width(), top, 2 * box.width(), lm.height()), Qt::AlignCenter,
                     label);
    painter.setFont(speedFont);
    painter.setPen(ink.readout);
    painter.drawText(
        QRectF(center.x() - box.width(), top + lm.height() + spacing, 2 * box.width(), sm.height()),
        Qt::AlignCenter, speed);
    painter.restore();
}

} // namespace norlo
