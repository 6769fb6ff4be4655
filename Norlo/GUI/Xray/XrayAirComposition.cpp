#include "Norlo/GUI/Xray/XrayAirComposition.h"

#include <algorithm>
#include <cmath>

#include <QPainter>

#include "Norlo/GUI/Kit/X11FrameWindow.h"
#include "Norlo/GUI/Xray/XrayBands.h"
#include "Norlo/GUI/Xray/XrayCoverage.h"

namespace norlo {

namespace {

// How far from a whole device pixel a frame's place may lie and still be composed one pixel on one.
constexpr double wholePixel = 1e-6;

// The device pixel a point lies on at `dpr`, when it lies on a whole one.
std::optional<QPoint> wholeDevicePixel(QPoint point, double dpr) {
    const QPointF exact(point.x() * dpr, point.y() * dpr);
    const QPoint at = exact.toPoint();
    if (std::abs(exact.x() - at.x()) > wholePixel || std::abs(exact.y() - at.y()) > wholePixel) {
        return std::nullopt;
    }
    return at;
}

// Writes `frame` (premultiplied) over the opaque `below`, both drawn at the view's size, into `target`, the
// device pixels of `area` (view points) from `at`, as drawInBands copies the one and blends the other there:
// in one pass over each row, which reads each pixel once. False, and nothing written, unless the three
// share a pixel ratio and `target`'s format takes the layers' own.
bool composeOver(QImage& target, QPoint at, const QImage& below, const QImage& frame, QRect area) {
    const double dpr = target.devicePixelRatio();
    if (below.format() != QImage::Format_ARGB32_Premultiplied ||
        frame.format() != QImage::Format_ARGB32_Premultiplied || !takesOver(target) ||
        below.size() != frame.size() || below.devicePixelRatio() != dpr || frame.devicePixelRatio() != dpr) {
        return false;
    }
    const QRect pixels = QRectF(at.x(), at.y(), area.width() * dpr, area.height() * dpr).toAlignedRect() &
                         below.rect() & target.rect().translated(at);
    for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
        XrayCoverage::over(reinterpret_cast<QRgb*>(target.scanLine(y - at.y())) + (pixels.left() - at.x()),
                           reinterpret_cast<const QRgb*>(below.constScanLine(y)) + pixels.left(),
                           reinterpret_cast<const QRgb*>(frame.constScanLine(y)) + pixels.left(),
                           pixels.width());
    }
    return true;
}

// Blends `image`'s device pixels `from` over `target`'s (whose first pixel is `at` in the same pixels), one
// on one, as drawImage blends them there: clipped to both images.
void blendOnto(QImage& target, QPoint at, const QImage& image, QRect from) {
    const QRect part = from & image.rect() & target.rect().translated(at);
    for (int y = part.top(); y <= part.bottom(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(target.scanLine(y - at.y())) + (part.left() - at.x());
        XrayCoverage::over(row, row, reinterpret_cast<const QRgb*>(image.constScanLine(y)) + part.left(),
                           part.width());
    }
}

// drawPieces onto `target`, whose first pixel is `at` (device pixels at `target`'s ratio, the pieces' own),
// one pass a row. False, and nothing written, when a piece's format is another.
bool blendPieces(QImage& target, QPoint at, const std::vector<XrayPiece>& pieces, QRect area) {
    const bool premultiplied = std::all_of(pieces.begin(), pieces.end(), [](const XrayPiece& piece) {
        return piece.image.format() == QImage::Format_ARGB32_Premultiplied;
    });
    if (!premultiplied || !takesOver(target)) {
        return false;
    }
    const double dpr = target.devicePixelRatio();
    const QRect pixels =
        QRectF(area.x() * dpr, area.y() * dpr, area.width() * dpr, area.height() * dpr).toAlignedRect();
    for (const XrayPiece& piece : pieces) {
        const QRect part = piece.rect & pixels;
        if (!part.isEmpty()) {
            blendOnto(target, at - piece.rect.topLeft(), piece.image, part.translated(-piece.rect.topLeft()));
        }
    }
    return true;
}

// drawStillPieces onto `target`, whose first pixel is `at` (device pixels), for pieces laid at `offset`
// (view points) over `area`. False, and nothing written, unless the pieces are premultiplied at `target`'s
// ratio and that ratio is whole (each piece's points then lie on whole pixels).
bool blendStillPieces(QImage& target, QPoint at, const XrayStillPieces& pieces, QPoint offset, QRect area) {
    const double dpr = target.devicePixelRatio();
    const int scale = static_cast<int>(std::lround(dpr));
    const bool premultiplied =
        std::all_of(pieces.pieces.begin(), pieces.pieces.end(), [&](const XrayStillPieces::Piece& piece) {
            return piece.image.format() == QImage::Format_ARGB32_Premultiplied &&
                   piece.image.devicePixelRatio() == dpr;
        });
    if (!premultiplied || !takesOver(target) || std::abs(dpr - scale) > wholePixel || scale < 1) {
        return false;
    }
    const QRect within = area.translated(-offset);
    for (const XrayStillPieces::Piece& piece : pieces.pieces) {
        const QRect part = piece.rect & within;
        if (!part.isEmpty()) {
            const QRect from(part.topLeft() * scale - piece.origin, part.size() * scale);
            blendOnto(target, at - (offset * scale) - piece.origin, piece.image, from);
        }
    }
    return true;
}

} // namespace

bool takesOver(const QImage& target) {
    return target.format() == QImage::Format_RGB32 || target.format() == QImage::Format_ARGB32_Premultiplied;
}

QTransform areaDevice(const QImage& image, QRect area) {
    const double dpr = image.devicePixelRatio();
    return QTransform::fromTranslate(-area.x(), -area.y()) * QTransform::fromScale(dpr, dpr);
}

// Blends the parts of a layer kept as pieces (device pixels at `dpr`) over `area` (view points).
void drawPieces(QPainter& p, const std::vector<XrayPiece>& pieces, QRect area, double dpr) {
    const QRect pixels =
        QRectF(area.x() * dpr, area.y() * dpr, area.width() * dpr, area.height() * dpr).toAlignedRect();
    for (const XrayPiece& piece : pieces) {
        const QRect part = piece.rect & pixels;
        if (!part.isEmpty()) {
            p.drawImage(QRectF(part.x() / dpr, part.y() / dpr, part.width() / dpr, part.height() / dpr),
                        piece.image, part.translated(-piece.rect.topLeft()));
        }
    }
}

void XrayAirComposition::compose(const QImage& frame) {
    if (target.isNull() || below.isNull()) {
        return;
    }
    // As the view composes it: the picture below copied, the frame blended over it, then the labels and
    // the corners; each in one pass a row where the pixels lie one on one, else by Qt (in the same bands).
    const std::optional<QPoint> at = wholeDevicePixel(area.topLeft(), target.devicePixelRatio());
    const bool composed = at && composeOver(target, *at, below, frame, area);
    const bool labelsDone = !withLabels || (composed && blendPieces(target, *at, labels, area));
    const bool overDone =
        over.isNull() || (labelsDone && composed && blendStillPieces(target, *at, over, overAt, area));
    if (!composed || !labelsDone || !overDone) {
        QPainter p(&target);
        p.translate(-area.topLeft());
        if (!composed) {
            p.setCompositionMode(QPainter::CompositionMode_Source);
            drawInBands(p, below, area);
            p.setCompositionMode(QPainter::CompositionMode_SourceOver);
            drawInBands(p, frame, area);
        }
        if (!labelsDone) {
            drawPieces(p, labels, area, target.devicePixelRatio());
        }
        if (!overDone) {
            p.translate(overAt);
            drawStillPieces(p, over, area.translated(-overAt));
        }
    }
    below = QImage(); // the view's picture is its own again before the frame is collected
    done = true;
}

bool showAirFrame(X11FrameWindow& window, QRect air, double dpr, QImage withFrame, QImage& own,
                  const std::function<void(QImage&, bool)>& finish) {
    const QPoint at(static_cast<int>(std::lround(air.x() * dpr)),
                    static_cast<int>(std::lround(air.y() * dpr)));
    const QSize pixels = (QSizeF(air.size()) * dpr).toSize();
    // Composed with the frame into the memory the X server reads, where it could be; else composed here,
    // straight into that memory where there is such memory.
    QImage canvas = std::move(withFrame);
    if (!canvas.isNull()) {
        finish(canvas, true);
        own = QImage();
    } else if (canvas = window.canvas(pixels); canvas.isNull()) {
        if (own.size() != pixels) {
            own = QImage(pixels, QImage::Format_RGB32);
        }
        finish(own, false);
    } else {
        finish(canvas, false);
        own = QImage(); // the frame lives in the window's memory
    }
    return window.show(canvas.isNull() ? own : canvas, at, true);
}

} // namespace norlo
