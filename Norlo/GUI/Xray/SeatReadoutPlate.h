#pragma once
// The small readout of a fan's name and speed laid over its seat, in one of three forms by seat shape.

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QTransform>

#include <vector>

#include "Norlo/GUI/Xray/XrayInk.h"
#include "NorloCore/ChassisLayout.h"

namespace norlo {

struct SeatReadoutPlate {
    enum class Kind { largeBox, smallBox, frameless };

    // In canvas units (scaled by the plate's scale when drawn).
    struct Form {
        Kind kind = Kind::frameless;
        double width = 0; // the box, or the side of the frameless square
        double height = 0;
        double corner = 0;
        double borderOpacity = 0;
        double labelSize = 11;
        double speedSize = 16;
        double gap = 0;
        bool operator==(const Form&) const = default;
    };

    // A cut rotor (aspect above 1.6) gets the large box, a disc under radius 64 the small box, any other
    // disc the frameless form over the host's disc badge.
    static Form form(const ChassisLayout::Seat& seat);
    // The speed line: whole RPM with grouping, no unit.
    static QString speedText(double rpm);
    // The plate's frame in view points, centred on `center`.
    static QRectF frame(const ChassisLayout::Seat& seat, double scale, QPointF center);
    // Where a plate's drawing may reach around its frame: its text may run past the box, by less than half
    // the box each way.
    static QRectF reach(const QRectF& frame);

    static void paint(QPainter& painter, QPointF center, const ChassisLayout::Seat& seat, double scale,
                      const QString& label, double rpm, const XrayInk& ink);
};

// One seat's plate drawn once into a picture and copied while it shows the same text at the same scale
// and the same place within a device pixel: the air repaints the plates with every frame, and laying
// out and rasterising their text each time cost more than the rest of the frame's composing. Only the
// picture's parts that hold anything are blended: most of it is the text's clear room each side.
class SeatPlatePicture {
public:
    // Rows per band in which the painted parts are found: a band's part spans its rows' painted columns.
    static constexpr int partRows = 4;
    // Painted runs closer than this (device pixels) are blended as one part: a call per glyph costs more
    // than the few clear pixels between them.
    static constexpr int partGap = 16;

    void paint(QPainter& painter, QPointF center, const ChassisLayout::Seat& seat, double scale,
               const QString& label, double rpm, const XrayInk& ink);
    // The picture as paint() draws it with a painter of device transform `device`, font `font` and hints
    // `hints`, drawn anew if it differs, placed at placedAt(); false, and no picture, where `device` is more
    // than a scale and a move (the plate is then painted straight).
    bool prepare(const QTransform& device, const QFont& font, QPainter::RenderHints hints, QPointF center,
                 const ChassisLayout::Seat& seat, double scale, const QString& label, double rpm,
                 const XrayInk& ink);
    // How many times the picture was drawn anew.
    int redraws() const { return redraws_; }
    // The last picture (device pixels), its parts that hold anything (in its pixels) and the device pixel
    // where its first pixel was placed.
    const QImage& picture() const { return image_; }
    const std::vector<QRect>& parts() const { return parts_; }
    QPoint placedAt() const { return placed_; }

private:
    struct Key {
        QString label;
        QString speed;
        SeatReadoutPlate::Form form;
        double scale = 0;
        double deviceScale = 0;
        QPointF phase; // where the drawing starts within its first device pixel
        const XrayInk* ink = nullptr;
        QFont font;
        QPainter::RenderHints hints;
        bool operator==(const Key&) const = default;
    };
    QImage image_;
    std::vector<QRect> parts_;
    QPoint placed_;
    Key key_;
    int redraws_ = 0;
};

} // namespace norlo
