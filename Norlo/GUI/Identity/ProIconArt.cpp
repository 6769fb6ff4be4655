/*
 * Paints whole application icons as stacks of layers on a 1024 by 1024 canvas whose middle is
 * (512, 512). paint() sets the painter's state and picks a style; a style fills the square with
 * gradients and lays blades, hub and strokes over them, so the order of its calls decides what
 * covers what. Blades go straight to the painter, or through an off-screen layer when they cast a
 * shadow. Nothing is kept between calls: the colours, widths and stops come from literals in the
 * styles.
 */
#include "Norlo/GUI/Identity/ProIconArt.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include "Norlo/GUI/Identity/IconRenderer.h"
#include "Norlo/GUI/Identity/MarkGeometry.h"

namespace norlo {

namespace {

const QRectF canvasSquare(0, 0, 1024, 1024);

QPainterPath circle(double radius) {
    QPainterPath path;
    path.addEllipse(QPointF(512, 512), radius, radius);
    return path;
}

// A radial gradient with both circles at the centre, radius 0 to r. Extended ones keep their last colour
// past the end circle; the others end there (their stops fade to nothing, so padding is the same).
QRadialGradient radial(QPointF centre, double radius, const std::vector<ProIconArt::Stop>& stops) {
    QRadialGradient g(centre, radius);
    g.setStops(ProIconArt::gradient(stops));
    g.setSpread(QGradient::PadSpread);
    return g;
}

void fillSquare(QPainter& painter, const QBrush& brush) {
    painter.fillRect(canvasSquare, brush);
}

// Blurs the alpha of a one-colour image in place: three box passes each way approximate a Gaussian of
// standard deviation blur / 2, as a drawing shadow's blur does.
void blurAlpha(QImage& image, double blur) {
    int radius = int(std::lround(blur / 2 * std::sqrt(3.0)));
    // A blur below about 0.58 rounds to radius 0 and leaves the image untouched. A blur of 30
    // gives radius 26, so each pass averages a window of 53 pixels.
    if (radius < 1) {
        return;
    }
    const int w = image.width();
    const int h = image.height();
    std::vector<int> alpha(std::size_t(w) * std::size_t(h));
    for (int y = 0; y < h; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            alpha[std::size_t(y) * w + x] = qAlpha(line[x]);
        }
    }
    // Sized for the longer side, as rows and columns share it.
    std::vector<int> scratch(std::max(w, h));
    // One pass over a row (stride 1) or a column (stride w) of the flat alpha array. The window
    // sum slides along, so the cost does not grow with the radius. Indices past an end are clamped
    // to it, which repeats the edge pixel. With radius 1, 0 0 255 0 0 becomes 0 85 85 85 0.
    auto pass = [&](int count, std::size_t stride, std::size_t start) {
        auto at = [&](int i) -> int& {
            return alpha[start + std::size_t(std::clamp(i, 0, count - 1)) * stride];
        };
        long sum = 0;
        for (int i = -radius; i <= radius; ++i) {
            sum += at(i);
        }
        // The averages wait in scratch because the sliding sum still has to subtract old values to
        // the left of i; writing them back at once would feed blurred values into the sum.
        for (int i = 0; i < count; ++i) {
            scratch[std::size_t(i)] = int(sum / (2 * radius + 1));
            sum += at(i + radius + 1) - at(i - radius);
        }
        for (int i = 0; i < count; ++i) {
            at(i) = scratch[std::size_t(i)];
        }
    };
    for (int round = 0; round < 3; ++round) {
        for (int y = 0; y < h; ++y) {
            pass(w, 1, std::size_t(y) * std::size_t(w));
        }
        for (int x = 0; x < w; ++x) {
            pass(h, std::size_t(w), std::size_t(x));
        }
    }
    for (int y = 0; y < h; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            // Black with any alpha is a valid premultiplied pixel, so only coverage survives here
            // and the caller adds the colour.
            line[x] = qRgba(0, 0, 0, alpha[std::size_t(y) * w + x]);
        }
    }
}

// Draws both blades in the painter's current coordinates, turned by the mark's rotation. The right
// blade takes the leading stops and goes first, so the left one covers it where they meet.
void drawBlades(QPainter& painter, const std::vector<ProIconArt::Stop>& leading,
                const std::vector<ProIconArt::Stop>& trailing, double strokeWidth,
                std::optional<ProIconArt::Line> edge, bool vertical) {
    painter.save();
    // Combined with the transform already set (true), not put in its place; otherwise the caller's
    // scaling of the canvas would be lost.
    painter.setTransform(MarkGeometry::rotation(), true);
    for (bool lead : {true, false}) {
        QPainterPath blade = lead ? MarkGeometry::rightBlade() : MarkGeometry::leftBlade();
        QPainterPath band = MarkGeometry::band(blade, strokeWidth);
        QGradientStops stops = ProIconArt::gradient(lead ? leading : trailing);
        // The band is filled first and the blade over it, each with the gradient fitted to its own
        // bounds, so the same stop falls at slightly different places in the two. Translucent
        // stops add up where they overlap.
        for (const QPainterPath& part : {band, blade}) {
            QRectF b = part.controlPointRect();
            // Before the rotation, the leading gradient runs from the bottom left to the top right
            // and the trailing one from the top right to the bottom left, so stop 0 lies at
            // opposite ends of the two blades. A vertical gradient runs from top to bottom on
            // both.
            qreal x = b.left(), y = b.top(), w = b.width(), h = b.height();
            QLinearGradient g = vertical ? QLinearGradient(x + 0.5 * w, y, x + 0.5 * w, y + h)
                                : lead   ? QLinearGradient(x + 0.1 * w, y + h, x + 0.95 * w, y)
                                         : QLinearGradient(x + 0.9 * w, y, x + 0.05 * w, y + h);
            g.setStops(stops);
            g.setSpread(QGradient::PadSpread);
            painter.fillPath(part, g);
        }
        if (edge) {
            painter.strokePath(band, QPen(ProIconArt::color(edge->rgb, edge->opacity), edge->width));
        }
    }
    painter.restore();
}

} // namespace

// Splits 0xRRGGBB, so 0xE4B363 gives 228, 179, 99; bits above the low 24 are ignored, and opacity
// is clamped to 0 to 1.
QColor ProIconArt::color(std::uint32_t rgb, double opacity) {
    QColor c(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF));
    c.setAlphaF(float(std::clamp(opacity, 0.0, 1.0)));
    return c;
}

// Keeps the order given, so callers list their stops by rising location, from 0 to 1.
QGradientStops ProIconArt::gradient(const std::vector<Stop>& stops) {
    QGradientStops out;
    for (const Stop& s : stops) {
        out.append({s.location, color(s.rgb, s.opacity)});
    }
    return out;
}

void ProIconArt::blades(QPainter& painter, const std::vector<Stop>& leading,
                        const std::vector<Stop>& trailing, double strokeWidth, std::optional<Shadow> shadow,
                        std::optional<Line> edge, bool vertical) {
    // Without a shadow, or without a device to take the layer's size from, the blades are drawn
    // directly and no layer is allocated.
    if (!shadow || painter.device() == nullptr) {
        drawBlades(painter, leading, trailing, strokeWidth, edge, vertical);
        return;
    }
    // The shadow is cast in device pixels: draw the blades into a layer the size of the device, blur a
    // copy of its coverage, and lay the shadow and then the layer down.
    QPaintDevice* device = painter.device();
    QImage layer(device->width(), device->height(), QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        // The layer's painter takes over the hints and the transform, so the blades land on the
        // same pixels as in a direct draw. The caller's clip is not copied; it takes effect when
        // the images are drawn below. The scope ends this painter before the layer is copied.
        QPainter p(&layer);
        p.setRenderHints(painter.renderHints());
        p.setTransform(painter.transform());
        drawBlades(p, leading, trailing, strokeWidth, edge, vertical);
    }
    QImage cast = layer.copy();
    blurAlpha(cast, shadow->blur);
    {
        QPainter p(&cast);
        // SourceIn keeps the fill only in proportion to the alpha already there, so the blurred
        // coverage takes the shadow's colour and opacity: full coverage at opacity 0.55 ends at an
        // alpha of about 140.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(cast.rect(), color(shadow->rgb, shadow->opacity));
    }
    painter.save();
    // Both images are already in device pixels; with the transform still set they would be scaled
    // a second time. The caller's clip stays in force.
    painter.resetTransform();
    painter.drawImage(QPointF(0, shadow->dy), cast);
    painter.drawImage(QPointF(0, 0), layer);
    painter.restore();
}

// The gradient's focus sits up and to the left of the centre, which lights the disc from there.
// For radius 56 the focus is (500.8, 495.2) and the outer circle 78.4, so the disc ends before the
// last stop's full colour is reached.
void ProIconArt::hub(QPainter& painter, double radius, const std::vector<Stop>& stops,
                     std::optional<Line> rimLine) {
    QRadialGradient g(QPointF(512, 512), 1.4 * radius, QPointF(512 - 0.2 * radius, 512 - 0.3 * radius), 0);
    g.setStops(gradient(stops));
    g.setSpread(QGradient::PadSpread);
    painter.fillPath(circle(radius), g);
    if (rimLine) {
        // The stroke is centred on the edge: a width of 3 on radius 56 reaches out to 57.5.
        painter.strokePath(circle(radius), QPen(color(rimLine->rgb, rimLine->opacity), rimLine->width));
    }
}

void ProIconArt::rim(QPainter& painter, Line line) {
    // Inset by half the width so that the stroke's outer side lies on the canvas edge: for width 8
    // the path runs from 4 to 1020 and the stroke covers 0 to 8. The corner radius shrinks by the
    // same half to keep the outer curve.
    double w = line.width;
    QPainterPath edge;
    edge.addRoundedRect(QRectF(w / 2, w / 2, 1024 - w, 1024 - w), IconRenderer::cornerRadius - w / 2,
                        IconRenderer::cornerRadius - w / 2);
    painter.strokePath(edge, QPen(color(line.rgb, line.opacity), w));
}

void ProIconArt::ring(QPainter& painter, double radius, Line line) {
    painter.strokePath(circle(radius), QPen(color(line.rgb, line.opacity), line.width));
}

// Draws tapering trails in two opposite pairs, half a turn apart. Each is cut into 56 short
// strokes because one pen cannot change width or opacity along a path.
void ProIconArt::arcs(QPainter& painter) {
    struct Arc {
        double radius, width, head, sweep;
    };
    constexpr double pi = std::numbers::pi;
    const Arc all[] = {{438, 22, 0.34 * pi, 0.52 * pi},
                       {438, 22, 1.34 * pi, 0.52 * pi},
                       {368, 14, 0.3 * pi, 0.26 * pi},
                       {368, 14, 1.3 * pi, 0.26 * pi}};
    constexpr int segments = 56;
    painter.save();
    for (const Arc& arc : all) {
        QRectF bounds(512 - arc.radius, 512 - arc.radius, 2 * arc.radius, 2 * arc.radius);
        for (int j = 0; j < segments; ++j) {
            // t rises to 1 at the head. Halfway along, at t = 0.5, the core has opacity 0.25 and
            // three quarters of its full width, 16.5 of 22.
            double t = double(j + 1) / segments;
            double from = arc.head - arc.sweep * (1 - double(j) / segments);
            double to = arc.head - arc.sweep * (1 - t);
            // Angles grow clockwise on screen; Qt's grow counter-clockwise.
            double startDegrees = -from * 180 / pi;
            // The first arc covers -32.4 to 61.2 degrees clockwise, so its first segment starts at
            // +32.4 in Qt's terms and sweeps about -1.67. arcMoveTo comes first, or arcTo would
            // add a line from the path's origin.
            QPainterPath segment;
            segment.arcMoveTo(bounds, startDegrees);
            segment.arcTo(bounds, startDegrees, -(to - from) * 180 / pi);
            QPen glow(color(0x63C8F0, 0.22 * t * t), 2.1 * arc.width, Qt::SolidLine, Qt::RoundCap);
            painter.strokePath(segment, glow);
            QPen core(color(0xBDEBFF, t * t), arc.width * (0.5 + 0.5 * t), Qt::SolidLine, Qt::RoundCap);
            painter.strokePath(segment, core);
        }
    }
    painter.restore();
}

void ProIconArt::aurora(QPainter& painter) {
    fillSquare(painter, radial({512, 348}, 870, {{0x1B2C48, 1, 0}, {0x0E1A2C, 1, 0.55}, {0x070D18, 1, 1}}));
    // The glows in these styles share one falloff: at 0.45 of the radius the opacity is 0.55 of
    // the centre's, here 0.22 to 0.121. Change the two values together.
    fillSquare(painter,
               radial({512, 512}, 420, {{0xE4B363, 0.22, 0}, {0xE4B363, 0.121, 0.45}, {0xE4B363, 0, 1}}));
    std::vector<Stop> glass = {{0x1E7FBE, 1, 0}, {0x63B9E4, 1, 0.55}, {0xF3F8FB, 1, 1}};
    blades(painter, glass, glass, 26, Shadow{26, 30, 0x040810, 0.55}, std::nullopt, false);
    // A white sheen over the same shapes, hence the same stroke width of 26; a shadow here would
    // darken the blades just drawn.
    blades(painter, {{0xFFFFFF, 0.55, 0}, {0xFFFFFF, 0.06, 0.5}, {0xFFFFFF, 0, 1}},
           {{0xFFFFFF, 0.22, 0}, {0xFFFFFF, 0.02, 0.5}, {0xFFFFFF, 0, 1}}, 26, std::nullopt, std::nullopt,
           true);
    // This glow comes after the blades so that it tints them too, and before the hub, which stays
    // clear of it.
    fillSquare(painter,
               radial({512, 512}, 150, {{0xE4B363, 0.45, 0}, {0xE4B363, 0.2475, 0.45}, {0xE4B363, 0, 1}}));
    hub(painter, 56, {{0xF6D79A, 1, 0}, {0xE4B363, 1, 0.6}, {0xC78F3C, 1, 1}}, Line{0xFFF3DC, 0.5, 3});
    rim(painter, {0xFFFFFF, 0.1, 8});
}

void ProIconArt::vortex(QPainter& painter) {
    fillSquare(painter, radial({512, 512}, 820, {{0x132743, 1, 0}, {0x080F1C, 1, 1}}));
    // Drawn before the blades, which therefore cover the trails where they cross.
    arcs(painter);
    std::vector<Stop> steel = {{0x2E9BD6, 1, 0}, {0xEEF5F9, 1, 1}};
    blades(painter, steel, steel, 26, std::nullopt, std::nullopt, false);
    // Two equal stops make a flat disc. The ring below, radius 70 and width 6, starts at 67 and
    // leaves a gap of 13 around it.
    hub(painter, 54, {{0xE4B363, 1, 0}, {0xE4B363, 1, 1}}, std::nullopt);
    ring(painter, 70, {0xE4B363, 0.35, 6});
}

void ProIconArt::milled(QPainter& painter) {
    QLinearGradient plate(0, 0, 1024, 1024);
    plate.setStops(gradient({{0x2A3446, 1, 0}, {0x18202E, 1, 0.45}, {0x0C121C, 1, 1}}));
    fillSquare(painter, plate);
    QPainterPath brushing;
    // Nine lines, at 120, 220 and so on up to 920, gathered in one path and stroked once.
    for (int y = 120; y <= 920; y += 100) {
        brushing.moveTo(0, y);
        brushing.lineTo(1024, y);
    }
    painter.strokePath(brushing, QPen(color(0xFFFFFF, 0.045), 2));
    ring(painter, 372, {0xFFFFFF, 0.07, 4});
    ring(painter, 404, {0xE4B363, 0.3, 6});
    std::vector<Stop> metal = {{0x8FB6CE, 1, 0}, {0xDFEAF1, 1, 0.45}, {0x6E93AC, 1, 1}};
    blades(painter, metal, metal, 6, Shadow{10, 8, 0x050A12, 0.7}, Line{0xF7FBFD, 0.5, 6}, false);
    hub(painter, 62, {{0xF0C880, 1, 0}, {0xB57F31, 1, 1}}, Line{0x3B2B12, 0.6, 5});
    rim(painter, {0xFFFFFF, 0.13, 10});
}

void ProIconArt::thermal(QPainter& painter) {
    fillSquare(painter, radial({512, 635}, 870, {{0x1A1622, 1, 0}, {0x0D111C, 1, 0.6}, {0x070A12, 1, 1}}));
    fillSquare(painter,
               radial({700, 330}, 300, {{0xD9584A, 0.3, 0}, {0xD9584A, 0.165, 0.45}, {0xD9584A, 0, 1}}));
    fillSquare(painter,
               radial({330, 700}, 300, {{0x2E9BD6, 0.3, 0}, {0x2E9BD6, 0.165, 0.45}, {0x2E9BD6, 0, 1}}));
    // The only base coat here whose two blades take different stops.
    blades(painter, {{0x2E9BD6, 1, 0}, {0xE4B363, 1, 0.5}, {0xD9584A, 1, 1}},
           {{0x2E9BD6, 1, 0}, {0x7FB8CE, 1, 0.5}, {0xEEF5F9, 1, 1}}, 26, std::nullopt, std::nullopt, false);
    hub(painter, 54, {{0xE4B363, 1, 0}, {0xE4B363, 1, 1}}, std::nullopt);
    rim(painter, {0xE4B363, 0.16, 8});
}

void ProIconArt::paint(AppIconStyle style, QPainter& painter) {
    painter.save();
    // blades() copies this hint to its layer, so shadowed blades are smoothed like the rest.
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    switch (style) {
    case AppIconStyle::aurora:
        aurora(painter);
        break;
    case AppIconStyle::vortex:
        vortex(painter);
        break;
    case AppIconStyle::milled:
        milled(painter);
        break;
    case AppIconStyle::thermal:
        thermal(painter);
        break;
    case AppIconStyle::classic:
        break;
    }
    painter.restore();
}

} // namespace norlo
