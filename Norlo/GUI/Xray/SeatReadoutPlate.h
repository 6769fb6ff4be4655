#pragma once
// The small readout of a fan's name and speed laid over its seat, in one of three forms by seat shape.

#include <QFont>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>

#include "Norlo/GUI/Xray/XrayInk.h"
#include "NorloCore/ChassisLayout.h"

class QPainter;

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

    static void paint(QPainter& painter, QPointF center, const ChassisLayout::Seat& seat, double scale,
                      const QString& label, double rpm, const XrayInk& ink);
};

// One seat's plate drawn once into a picture and copied while it shows the same text at the same scale
// and the same place within a device pixel: the air repaints the plates with every frame, and laying
// out and rasterising their text each time cost more than the rest of the frame's composing.
class SeatPlatePicture {
public:
    void paint(QPainter& painter, QPointF center, const ChassisLayout::Seat& seat, double scale,
               const QString& label, double rpm, const XrayInk& ink);
    // How many times the picture was drawn anew.
    int redraws() const { return redraws_; }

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
        bool operator==(const Key&) const = default;
    };
    QImage image_;
    Key key_;
    int redraws_ = 0;
};

} // namespace norlo
