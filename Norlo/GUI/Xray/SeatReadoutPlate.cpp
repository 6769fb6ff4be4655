/*
 * Draws a fan's name and speed as a small plate, either straight onto the view or by way of a kept
 * picture. SeatReadoutPlate holds no state: its paint() takes sizes from form() and the box from
 * frame(). SeatPlatePicture wraps that same routine: prepare() rasterises the plate when its key
 * has changed, and paint() then copies the filled parts to the view. A painter that rotates, or
 * scales unevenly, takes the straight route instead.
 */
#include "Norlo/GUI/Xray/SeatReadoutPlate.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QPainter>

#include "Norlo/GUI/Kit/ChangedPixels.h"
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

QRectF SeatReadoutPlate::reach(const QRectF& frame) {
    return frame.adjusted(-frame.width() / 2 - 2, -frame.height() / 2 - 2, frame.width() / 2 + 2,
                          frame.height() / 2 + 2);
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
    // Qt accepts only font sizes above zero, so both fonts are held at 1 or more when the scale is
    // tiny.
    labelFont.setPixelSize(std::max(1, saturatingInt(f.labelSize * s, Rounding::toNearest)));
    labelFont.setWeight(QFont::Normal);
    const QFont speedFont = Fonts::mono(std::max(1.0, f.speedSize * s), QFont::Medium);
    const QFontMetricsF lm(labelFont);
    const QFontMetricsF sm(speedFont);
    const double spacing = f.gap * s;
    // The two lines and the gap between them are centred as one block, using font heights rather
    // than the box's height.
    const double total = lm.height() + spacing + sm.height();
    const double top = center.y() - total / 2;
    const QString speed = speedText(rpm);
    painter.setFont(labelFont);
    painter.setPen(ink.label);
    // The text rectangles are twice the box's width, so a long name may overrun the box equally on
    // both sides. reach() and the bounds in prepare() allow for exactly this and must grow with
    // it.
    painter.drawText(QRectF(center.x() - box.width(), top, 2 * box.width(), lm.height()), Qt::AlignCenter,
                     label);
    painter.setFont(speedFont);
    painter.setPen(ink.readout);
    painter.drawText(
        QRectF(center.x() - box.width(), top + lm.height() + spacing, 2 * box.width(), sm.height()),
        Qt::AlignCenter, speed);
    painter.restore();
}

void SeatPlatePicture::paint(QPainter& painter, QPointF center, const ChassisLayout::Seat& seat, double scale,
                             const QString& label, double rpm, const XrayInk& ink) {
    const QTransform device = painter.deviceTransform();
    if (!prepare(device, painter.font(), painter.renderHints(), center, seat, scale, label, rpm, ink)) {
        SeatReadoutPlate::paint(painter, center, seat, scale, label, rpm, ink);
        return;
    }
    // Blending a clear pixel leaves what lies beneath as it was, so the clear rest is left out.
    const QTransform points = device.inverted();
    for (const QRect& part : parts_) {
        // placed_ and the part are in device pixels while drawImage() takes the painter's own
        // units, hence the inverse mapping.
        painter.drawImage(points.map(QPointF(placed_ + part.topLeft())), image_, part);
    }
}

bool SeatPlatePicture::prepare(const QTransform& device, const QFont& font, QPainter::RenderHints hints,
                               QPointF center, const ChassisLayout::Seat& seat, double scale,
                               const QString& label, double rpm, const XrayInk& ink) {
    const double s = device.m11();
    // Written as a negated test so that a NaN scale is turned away too. Dropping the image forces
    // a redraw at the next usable transform, even if the key still matches.
    if (device.type() > QTransform::TxScale || !(s > 0) || device.m22() != s) {
        image_ = QImage();
        parts_.clear();
        return false;
    }
    // The text is laid out across twice the box's width and may stand a little above and below it.
    const QRectF box = SeatReadoutPlate::frame(seat, scale, center);
    const QRectF bounds =
        box.adjusted(-box.width() / 2, -box.height() / 2, box.width() / 2, box.height() / 2);
    constexpr int margin = 2; // device pixels of antialiasing
    const QPointF corner = device.map(bounds.topLeft());
    const QPoint whole(static_cast<int>(std::floor(corner.x())) - margin,
                       static_cast<int>(std::floor(corner.y())) - margin);
    // Only the fraction of the corner enters the key, so a move by whole device pixels reuses the
    // picture: corners 10.25 and 13.25 share phase 0.25 and differ only in placed_ (8 and 11). The
    // speed is compared as text, and the ink by address rather than by its colours.
    Key key{label,
            SeatReadoutPlate::speedText(rpm),
            SeatReadoutPlate::form(seat),
            scale,
            s,
            corner - QPointF(std::floor(corner.x()), std::floor(corner.y())),
            &ink,
            font,
            hints};
    if (image_.isNull() || !(key == key_)) {
        // The extra pixel makes room for the phase, which can push the far edge into one more
        // column or row.
        const QSize pixels(static_cast<int>(std::ceil(bounds.width() * s)) + 2 * margin + 1,
                           static_cast<int>(std::ceil(bounds.height() * s)) + 2 * margin + 1);
        image_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        image_.fill(Qt::transparent);
        QPainter picture(&image_);
        picture.setFont(font);
        picture.setRenderHints(hints);
        // The painter's device pixels, moved so that the picture's first pixel is `whole`.
        picture.setTransform(QTransform(s, 0, 0, s, device.dx() - whole.x(), device.dy() - whole.y()));
        SeatReadoutPlate::paint(picture, center, seat, scale, label, rpm, ink);
        // Painting must have ended before the image's pixels are searched for filled bands.
        picture.end();
        parts_ = paintedBands(image_, partRows, partGap);
        key_ = std::move(key);
        ++redraws_;
    }
    // Set only after drawing, because a QPainter opened on an image with a pixel ratio would apply
    // that scale a second time.
    image_.setDevicePixelRatio(s);
    placed_ = whole;
    return true;
}

} // namespace norlo
