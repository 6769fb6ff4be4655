#pragma once
// The fans' turning blades from stored pictures. A seat's blades look the same again after a turn of one
// blade's spacing; that turn is cut into steps that move a blade's end at most a device pixel (as a lane's
// dashes move a device pixel a step), and the blades turned to each step are stroked once, as coverage. A
// frame rounds the rotation to its step and blends the step's pictures in the blades' colours with the
// arithmetic of Qt's raster engine: at a rotation on a step the frame is the blades stroked straight.
// Stroking them 20 times a second cost a stroker run of up to 18 round-capped segments a seat.

#include <array>
#include <cstddef>
#include <functional>
#include <vector>

#include <QImage>
#include <QPoint>
#include <QRectF>
#include <QSize>
#include <QTransform>

#include "Norlo/GUI/Xray/XrayFan.h"

class QPainter;

namespace norlo {

class XrayBladeSprites {
public:
    // How far a blade's end moves between two steps at most, in device pixels.
    static constexpr double stepPixels = 1;
    // The pictures kept at most; a view so large or zoomed that they could need more strokes straight (the
    // long rotors of the sections at large sizes). Enough for two disc seats at the window's own size on a
    // screen of two device pixels a point.
    static constexpr std::size_t byteLimit = std::size_t{16} << 20;
    // A disc blade's pen (5) and its box's padding past the blade's reach, in drawing units.
    static constexpr double discBladePad = 5;

    // A rotor's blades as the pictures take them: what tells it from another, how it turns and what it
    // strokes at a rotation.
    struct Rotor {
        std::array<double, 6> key{}; // equal keys: the same strokes at every rotation
        double spacing = 360;        // degrees after which the blades look the same again
        double reach = 0;            // drawing units: the farthest a blade's end lies from the centre
        QRectF swept;                // drawing units: what the strokes cover at any rotation, pens included
        int strokes = 1;             // strokes at each rotation
        std::function<std::vector<XrayFan::BladeStroke>(double degrees, const XrayInk& ink)> strokesAt;
    };
    // A seat's rotor, as XrayFan strokes it.
    static Rotor rotorOf(const XrayFan::Seat& seat);

    // Paints as XrayFan::blades does, with the rotation rounded to the pictures' steps. Returns false,
    // painting nothing, when the painter is not one the pictures can be blended into (a rotating or shearing
    // transform, a device that is not a premultiplied ARGB image of its own, an opacity, another composition
    // mode) or the pictures would pass the limit: the caller then strokes the blades straight.
    bool draw(QPainter& painter, const XrayFan::Seat& seat, double phase, const XrayInk& ink);
    // The same for any rotor, turned by `rotation` degrees.
    bool draw(QPainter& painter, const Rotor& rotor, double rotation, const XrayInk& ink);
    // Lets the pictures go.
    void clear();
    std::size_t bytes() const { return bytes_; }
    // How many pictures were drawn, ever (clear() leaves it).
    int picturesMade() const { return picturesMade_; }
    // How many steps a seat's turn of one blade's spacing is cut into, at `pixelsPerUnit` device pixels to
    // a drawing unit.
    static int steps(const XrayFan::Seat& seat, double pixelsPerUnit);
    static int steps(const Rotor& rotor, double pixelsPerUnit);
    // The rotation as the pictures round it: the nearest whole step of the spacing, in [0, spacing).
    static double roundedRotation(double rotation, double spacing, int steps);
    // The most bytes one step's pictures of a seat can take under `transform` (to device pixels).
    static double mostBytesAStep(const XrayFan::Seat& seat, const QTransform& transform);
    static double mostBytesAStep(const Rotor& rotor, const QTransform& transform);

private:
    struct Picture {
        QImage coverage; // Alpha8; null where the stroke covers nothing
        QPoint at;       // top left in the device's pixels
        QRgb ink = 0;    // the stroke's colour as painted
    };
    struct Seat {
        std::array<double, 6> key{};
        int steps = 0;
        std::vector<std::vector<Picture>> pictures; // by step; empty until drawn
    };

    // The step nearest a rotation, in [0, steps).
    static int stepOf(double rotation, double spacing, int steps);
    static std::vector<Picture> picture(const Rotor& rotor, double rotation, const XrayInk& ink,
                                        const QTransform& transform, QSize device);

    // What the pictures were drawn for: the painter's transform, the device's size, the scheme.
    QTransform transform_;
    QSize device_;
    const XrayInk* ink_ = nullptr;
    std::vector<Seat> seats_;
    std::size_t bytes_ = 0;
    bool overLimit_ = false;
    int picturesMade_ = 0;
};

} // namespace norlo
