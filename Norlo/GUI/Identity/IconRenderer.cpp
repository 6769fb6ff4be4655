/*
 * Draws the application icon and the one-colour mark, with detail chosen by nominal size and not
 * by pixel count. render and renderMonochrome both go through image, which makes a transparent
 * square and hands a painter on it to draw or drawMonochrome; these two also accept a painter of
 * the caller's. Drawing happens in 1024-unit canvas coordinates, mapped to the requested side by a
 * scale set up first. No state is kept between calls, and both drawing methods restore the painter
 * they were given.
 */
#include "Norlo/GUI/Identity/IconRenderer.h"

#include <limits>

#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QRadialGradient>

#include "Norlo/GUI/Identity/AppIconEngine.h"
#include "Norlo/GUI/Identity/MarkGeometry.h"
#include "Norlo/GUI/Identity/ProIconArt.h"

namespace norlo {

namespace {

// Past this side an icon image is refused rather than allocated (16384² ARGB pixels is 1 GiB).
constexpr long long largestSide = 16384;

// The product is taken in long long so that two large ints cannot overflow before the limit is
// checked. A nominal 512 at scale 2 gives a 1024-pixel side; 16384 at scale 2 gives 32768 and
// yields a null image.
QImage blankImage(int nominal, int scale) {
    long long side = (long long)nominal * scale;
    if (nominal <= 0 || scale <= 0 || side > largestSide) {
        return {};
    }
    QImage image(static_cast<int>(side), static_cast<int>(side), QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels, and its allocation can fail, which leaves it null.
    // The fill is what makes the area outside the icon body transparent.
    if (!image.isNull()) {
        image.fill(Qt::transparent);
    }
    return image;
}

QPainterPath stadium(const QRectF& rect) {
    QPainterPath path;
    path.addRoundedRect(rect, MarkGeometry::smallBladeRadius, MarkGeometry::smallBladeRadius);
    return path;
}

} // namespace

// Radii are in canvas units and shrink as the icon grows: nominal 16 gives 0, 32 gives 70, 64
// gives 58 and 128 gives 54.
double IconRenderer::hubRadius(int nominal) {
    if (nominal < hubFrom) {
        return 0;
    }
    if (nominal < fullMarkFrom) {
        return 70;
    }
    return nominal < fineStrokeFrom ? 58 : 54;
}

QImage IconRenderer::image(int nominal, int scale, const std::function<void(QPainter&, double)>& body) {
    QImage image = blankImage(nominal, scale);
    // A refused or failed image goes back null before a painter is opened on it, so body is not
    // called.
    if (image.isNull()) {
        return image;
    }
    QPainter painter(&image);
    body(painter, image.width());
    return image;
}

// The tier comes from nominal while side comes from the pixels: 32 at scale 2 fills 64 pixels but
// keeps the small-blade drawing of 32.
QImage IconRenderer::render(int nominal, int scale, AppIconStyle style) {
    return image(nominal, scale, [&](QPainter& p, double side) { draw(nominal, p, side, style); });
}

QIcon IconRenderer::applicationIcon(AppIconStyle style) {
    // QIcon takes ownership of the engine, so it is not deleted here.
    return QIcon(new AppIconEngine(style));
}

QImage IconRenderer::renderMonochrome(int nominal, int scale, const QColor& color) {
    return image(nominal, scale, [&](QPainter& p, double side) { drawMonochrome(nominal, p, side, color); });
}

// The two gradient lines are half-turn images of each other within the box: the leading one starts
// blue at the bottom left, the trailing one at the top right. They are set in the path's own
// coordinates, so they turn with the painter's rotation. controlPointRect is cheaper than the
// exact bounds and may be slightly larger.
void IconRenderer::fillWithBladeGradient(QPainter& painter, const QPainterPath& path, bool leading) {
    QRectF box = path.controlPointRect();
    qreal x = box.left(), y = box.top(), w = box.width(), h = box.height();
    QLinearGradient gradient = leading ? QLinearGradient(x + 0.15 * w, y + h, x + 0.9 * w, y)
                                       : QLinearGradient(x + 0.85 * w, y, x + 0.1 * w, y + h);
    gradient.setColorAt(0, norloColor());
    gradient.setColorAt(1, rimeColor());
    gradient.setSpread(QGradient::PadSpread);
    painter.fillPath(path, gradient);
}

void IconRenderer::draw(int nominal, QPainter& painter, double side, AppIconStyle style) {
    // Written as a negated comparison so that a NaN side is rejected too.
    if (!painter.isActive() || !(side > 0)) {
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    // The calls take effect on points in reverse order, which shrinks the body about the canvas
    // centre: corner 0 moves to -512, scales to -412 and lands at 100, leaving a margin of 100
    // units on each side.
    painter.scale(side / MarkGeometry::canvas, side / MarkGeometry::canvas);
    painter.translate(512, 512);
    painter.scale(bodyScale, bodyScale);
    painter.translate(-512, -512);
    QPainterPath body;
    body.addRoundedRect(QRectF(0, 0, 1024, 1024), cornerRadius, cornerRadius);
    // Intersecting keeps a clip the caller may have set. The background fills below cover the
    // whole square and get their rounded corners from this clip.
    painter.setClipPath(body, Qt::IntersectClip);

    // Below 64 the other styles fall through to the built-in small drawing, where thermal alone
    // differs, and only from 17 up. This early exit needs its own restore to balance the save
    // above.
    if (style != AppIconStyle::classic && nominal >= fullMarkFrom) {
        ProIconArt::paint(style, painter);
        painter.restore();
        return;
    }

    const QRectF canvas(0, 0, 1024, 1024);
    if (nominal < hubFrom) {
        painter.fillRect(canvas, bgOuter());
    } else {
        QRadialGradient background(QPointF(512, 430), 768);
        background.setColorAt(0, bgInner());
        background.setColorAt(1, bgOuter());
        painter.fillRect(canvas, background);
    }

    painter.save();
    // Passing true combines the rotation with the current transform; replacing it would lose the
    // canvas scale and inset.
    painter.setTransform(MarkGeometry::rotation(), true);
    if (nominal < fullMarkFrom) {
        bool leading = true;
        for (const QRectF& rect : MarkGeometry::smallBladeRects()) {
            QPainterPath blade = stadium(rect);
            if (nominal < hubFrom) {
                painter.fillPath(blade, norloColor());
            } else if (style == AppIconStyle::thermal) {
                painter.fillPath(blade, leading ? thermalLead() : norloColor());
            } else {
                fillWithBladeGradient(painter, blade, leading);
            }
            leading = false;
        }
    } else {
        for (bool leading : {true, false}) {
            QPainterPath blade = leading ? MarkGeometry::rightBlade() : MarkGeometry::leftBlade();
            // The band straddles the blade's outline, reaching 17 units outside it at width 34,
            // and the blade then covers the inner half. The trailing blade comes second and lies
            // on top where the two meet.
            fillWithBladeGradient(painter, MarkGeometry::band(blade, strokeWidth(nominal)), leading);
            fillWithBladeGradient(painter, blade, leading);
        }
    }
    painter.restore();

    // The hub goes last so that it covers the point where the blades meet.
    if (double r = hubRadius(nominal); r > 0) {
        QPainterPath hub;
        hub.addEllipse(QPointF(512, 512), r, r);
        painter.fillPath(hub, wheatColor());
    }
    painter.restore();
}

// There is no body inset here, so the mark spans the full canvas. The full blades begin at 17 and
// not at 64: nominal 32 gets half discs with a 34-unit band, where draw uses stadiums.
void IconRenderer::drawMonochrome(int nominal, QPainter& painter, double side, const QColor& color) {
    if (!painter.isActive() || !(side > 0)) {
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.scale(side / MarkGeometry::canvas, side / MarkGeometry::canvas);
    painter.setTransform(MarkGeometry::rotation(), true);
    if (nominal < hubFrom) {
        for (const QRectF& rect : MarkGeometry::smallBladeRects()) {
            painter.fillPath(stadium(rect), color);
        }
    } else {
        for (const QPainterPath& blade : {MarkGeometry::rightBlade(), MarkGeometry::leftBlade()}) {
            painter.fillPath(MarkGeometry::band(blade, strokeWidth(nominal)), color);
            painter.fillPath(blade, color);
        }
    }
    painter.restore();
}

} // namespace norlo
