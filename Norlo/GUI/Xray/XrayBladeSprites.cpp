#include "Norlo/GUI/Xray/XrayBladeSprites.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <QPainter>

#include "Norlo/GUI/Xray/XrayCoverage.h"
#include "NorloCore/SaturatingInt.h"

namespace norlo {

XrayBladeSprites::Rotor XrayBladeSprites::rotorOf(const XrayFan::Seat& seat) {
    Rotor rotor;
    rotor.key = {seat.center.x,
                 seat.center.y,
                 seat.radius,
                 seat.aspect,
                 seat.clockwise ? 1.0 : 0.0,
                 static_cast<double>(seat.style)};
    rotor.spacing = XrayFan::bladeSpacing(seat);
    rotor.reach = XrayFan::bladeReach(seat);
    const double r = seat.radius;
    const double hh = XrayFan::halfHeight(seat);
    rotor.swept = QRectF(seat.center.x - r, seat.center.y - hh, 2 * r, 2 * hh);
    rotor.strokes = 2;
    if (seat.style == ChassisLayout::SeatStyle::disc) {
        // A disc's blades stand in a ring about its hub: they sweep a square of their reach, their caps
        // and pen beyond it, not the disc's whole outline.
        const double reach = rotor.reach + discBladePad;
        rotor.swept = QRectF(seat.center.x - reach, seat.center.y - reach, 2 * reach, 2 * reach);
        rotor.strokes = 1;
    }
    rotor.strokesAt = [seat](double degrees, const XrayInk& ink) {
        return XrayFan::bladeStrokes(seat, degrees, ink);
    };
    return rotor;
}

int XrayBladeSprites::steps(const XrayFan::Seat& seat, double pixelsPerUnit) {
    return steps(rotorOf(seat), pixelsPerUnit);
}

int XrayBladeSprites::steps(const Rotor& rotor, double pixelsPerUnit) {
    const double arc = rotor.spacing * std::numbers::pi / 180 * rotor.reach;
    return std::max(1, saturatingInt(std::ceil(arc * pixelsPerUnit / stepPixels), Rounding::up, 1));
}

int XrayBladeSprites::stepOf(double rotation, double spacing, int steps) {
    const auto n = static_cast<int>(std::lround(rotation / (spacing / steps)) % steps);
    return n < 0 ? n + steps : n;
}

double XrayBladeSprites::roundedRotation(double rotation, double spacing, int steps) {
    return stepOf(rotation, spacing, steps) * (spacing / steps);
}

void XrayBladeSprites::clear() {
    seats_.clear();
    bytes_ = 0;
    overLimit_ = false;
    transform_ = QTransform();
    device_ = QSize();
    ink_ = nullptr;
}

std::vector<XrayBladeSprites::Picture> XrayBladeSprites::picture(const Rotor& rotor, double rotation,
                                                                 const XrayInk& ink,
                                                                 const QTransform& transform, QSize device) {
    std::vector<Picture> out;
    for (const XrayFan::BladeStroke& stroke : rotor.strokesAt(rotation, ink)) {
        Picture& made = out.emplace_back();
        made.ink = XrayCoverage::paintedColour(stroke.pen.color());
        const double pad = stroke.pen.widthF();
        const QRect box = transform.mapRect(stroke.path.controlPointRect().adjusted(-pad, -pad, pad, pad))
                              .toAlignedRect()
                              .adjusted(-2, -2, 2, 2) &
                          QRect(QPoint(0, 0), device);
        if (box.isEmpty() || stroke.path.isEmpty()) {
            continue;
        }
        QImage coverage(box.size(), QImage::Format_Alpha8);
        coverage.fill(0);
        {
            QPainter q(&coverage);
            q.setRenderHint(QPainter::Antialiasing, true);
            q.setTransform(transform * QTransform::fromTranslate(-box.x(), -box.y()));
            QPen white = stroke.pen;
            white.setColor(Qt::white);
            q.strokePath(stroke.path, white);
        }
        // Cut down to the rows and columns the stroke covers.
        const QRect covered = XrayCoverage::covered(coverage);
        if (!covered.isEmpty()) {
            made.coverage = coverage.copy(covered);
            made.at = box.topLeft() + covered.topLeft();
        }
    }
    return out;
}

double XrayBladeSprites::mostBytesAStep(const XrayFan::Seat& seat, const QTransform& transform) {
    return mostBytesAStep(rotorOf(seat), transform);
}

double XrayBladeSprites::mostBytesAStep(const Rotor& rotor, const QTransform& transform) {
    // As picture() pads a stroke's box: two device pixels each side, and the pen's width.
    const QRectF box = transform.mapRect(rotor.swept);
    return (box.width() + 8) * (box.height() + 8) * rotor.strokes;
}

bool XrayBladeSprites::draw(QPainter& painter, const XrayFan::Seat& seat, double phase, const XrayInk& ink) {
    return draw(painter, rotorOf(seat), XrayFan::rotation(seat, phase), ink);
}

bool XrayBladeSprites::draw(QPainter& painter, const Rotor& rotor, double rotation, const XrayInk& ink) {
    auto* image = painter.device() != nullptr && painter.device()->devType() == QInternal::Image
                      ? static_cast<QImage*>(painter.device())
                      : nullptr;
    // From the painter's coordinates to the image's pixels, its device pixel ratio included.
    const QTransform transform = painter.deviceTransform();
    if (image == nullptr || image->format() != QImage::Format_ARGB32_Premultiplied || !image->isDetached() ||
        transform.type() > QTransform::TxScale || painter.opacity() != 1 ||
        painter.compositionMode() != QPainter::CompositionMode_SourceOver ||
        !painter.testRenderHint(QPainter::Antialiasing)) {
        return false;
    }
    // A clip is drawn through only where it holds the whole device (mapped back and forth, the device's
    // own rectangle may come out a hair smaller).
    constexpr double hair = 1e-6;
    if (painter.hasClipping() && !transform.mapRect(painter.clipBoundingRect())
                                      .adjusted(-hair, -hair, hair, hair)
                                      .contains(QRectF(QPointF(0, 0), image->size()))) {
        return false;
    }
    if (transform != transform_ || image->size() != device_ || &ink != ink_) {
        // A new view size, zoom or scheme: the pictures start again.
        clear();
        transform_ = transform;
        device_ = image->size();
        ink_ = &ink;
    }
    if (overLimit_) {
        return false;
    }
    auto found =
        std::find_if(seats_.begin(), seats_.end(), [&](const Seat& s) { return s.key == rotor.key; });
    if (found == seats_.end()) {
        const int count = steps(rotor, std::sqrt(std::abs(transform.determinant())));
        // The pictures' bytes at most: each stroke's within the box the blades sweep, at every step. Past
        // the limit none are drawn, rather than drawing them until they pass it.
        const double most = static_cast<double>(bytes_) + (mostBytesAStep(rotor, transform) * count);
        if (most > static_cast<double>(byteLimit)) {
            seats_.clear();
            bytes_ = 0;
            overLimit_ = true;
            return false;
        }
        Seat& added = seats_.emplace_back();
        added.key = rotor.key;
        added.steps = count;
        added.pictures.resize(static_cast<std::size_t>(count));
        found = seats_.end() - 1;
    }
    Seat& s = *found;
    const double spacing = rotor.spacing;
    const int step = stepOf(rotation, spacing, s.steps);
    std::vector<Picture>& pictures = s.pictures[static_cast<std::size_t>(step)];
    if (pictures.empty()) {
        ++picturesMade_;
        pictures = picture(rotor, step * (spacing / s.steps), ink, transform, image->size());
        for (const Picture& p : pictures) {
            bytes_ += static_cast<std::size_t>(p.coverage.sizeInBytes());
        }
        if (bytes_ > byteLimit) {
            // Until the canvas changes, the blades are stroked straight.
            seats_.clear();
            bytes_ = 0;
            overLimit_ = true;
            return false;
        }
    }
    for (const Picture& p : pictures) {
        XrayCoverage::blend(*image, p.coverage, p.at, nullptr, p.ink);
    }
    return true;
}

} // namespace norlo
