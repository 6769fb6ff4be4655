#include "Norlo/GUI/History/TracePicture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <tuple>
#include <utility>

#include <QPainter>
#include <QPainterPathStroker>
#include <QTransform>

#include "Norlo/GUI/History/TraceScroll.h"
#include "Norlo/GUI/Kit/PaintCache.h"
#include "Norlo/GUI/Kit/SeriesShape.h"
#include "NorloCore/SaturatingInt.h"

namespace norlo {

namespace {

QColor areaColor(const QColor& color) {
    QColor area = color;
    area.setAlphaF(float(area.alphaF() * TracePicture::fillOpacity));
    return area;
}

// Rows of one band of a move's drawing. Qt's raster engine splits a fill of 96 spans or more across its
// thread pool; a band of an end a few columns wide stays well under that.
constexpr int moveBandRows = 12;

constexpr double lineMiterLimit = 10;

QPen linePen(const QColor& color) {
    QPen pen(color, TracePicture::lineWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setMiterLimit(lineMiterLimit);
    return pen;
}

} // namespace

bool TracePicture::Key::operator==(const Key& other) const {
    // Values compared bitwise-equal including NaN gaps.
    if (values.size() != other.values.size()) {
        return false;
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (!(values[i] == other.values[i]) && !(std::isnan(values[i]) && std::isnan(other.values[i]))) {
            return false;
        }
    }
    return lo == other.lo && hi == other.hi && size == other.size && color.rgba() == other.color.rgba() &&
           morphing == other.morphing && scale == other.scale;
}

void TracePicture::drawSeries(QPainter& p, const Key& key) {
    const QRectF area(QPointF(0, 0), key.size);
    p.fillPath(SeriesShape{key.values, key.lo, key.hi, true, true}.path(area), areaColor(key.color));
    p.strokePath(SeriesShape{key.values, key.lo, key.hi, false, true}.path(area), linePen(key.color));
}

bool TracePicture::update(const Key& key, const Draw& draw) {
    if (!image_.isNull() && key == key_) {
        return false;
    }
    if (!move(key)) {
        drawAnew(key, draw, 0);
    }
    key_ = key;
    return true;
}

void TracePicture::drawAnew(const Key& key, const Draw& draw, double offset) {
    const QSize pixels(saturatingInt(key.size.width() * key.scale, Rounding::up) + 2 + 2 * marginPixels,
                       saturatingInt(key.size.height() * key.scale, Rounding::up) + 2);
    if (image_.size() != pixels) {
        image_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    }
    image_.setDevicePixelRatio(key.scale);
    image_.fill(Qt::transparent);
    // On one pooled thread: Qt would hand the area's fill and the line's stroke to its pool in pieces.
    drawOnPooledThread(image_, QFont(), [&](QPainter& p) {
        p.setClipRect(drawable());
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(marginPixels / key.scale + offset, 0);
        draw(p, key);
    });
    offset_ = offset;
    key_ = key;
}

QRectF TracePicture::drawable() const {
    // The curve's stroke may reach a little left of its first sample and right of its last: the picture
    // shows it over the columns a picture without the margin had, moved or not.
    const double scale = image_.devicePixelRatio();
    return {marginPixels / scale, 0, double(image_.width() - 2 * marginPixels) / scale,
            double(image_.height()) / scale};
}

bool TracePicture::move(const Key& key) {
    if (image_.isNull() || key.morphing || key_.morphing || key.lo != key_.lo || key.hi != key_.hi ||
        key.size != key_.size || key.color.rgba() != key_.color.rgba() || key.scale != key_.scale ||
        key.values.size() < 2 || image_.devicePixelRatio() != key.scale) {
        return false;
    }
    const double scale = key.scale;
    const double margin = marginPixels / scale;
    const double step = key.size.width() / double(key.values.size() - 1);
    const int w = image_.width();
    const auto plan = TraceScroll::plan(key_.values, key.values, step, offset_, margin, scale, lineWidth, w);
    if (!plan) {
        return false;
    }
    // The kept columns move left by whole pixels; the columns they leave are among those drawn again, and
    // are cleared first.
    const std::array<std::pair<int, int>, 2> cleared{{{0, plan->leftColumns}, {plan->rightColumn, w}}};
    for (int y = 0; y < image_.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image_.scanLine(y));
        std::memmove(row, row + plan->pixels, std::size_t(w - plan->pixels) * sizeof(QRgb));
        for (const auto& [from, to] : cleared) {
            std::fill(row + std::clamp(from, 0, w), row + std::clamp(to, 0, w), QRgb(0));
        }
    }
    // Each end from its own part of the curve, whose sides fall outside the columns that clip it. A few
    // columns are drawn here, on this thread: in bands of rows few enough that Qt's raster engine fills
    // each itself instead of handing it to its pool in pieces, so a move wakes no other thread.
    const double h = double(image_.height()) / scale;
    const std::array<std::tuple<double, double, std::size_t, std::size_t>, 2> ends{{
        {0.0, plan->leftColumns / scale, std::size_t(0), plan->leftLast},
        {plan->rightColumn / scale, double(w) / scale, plan->rightFirst, key.values.size() - 1},
    }};
    const QRectF area(QPointF(0, 0), key.size);
    uchar* const bits = image_.bits();
    const qsizetype bytesPerLine = image_.bytesPerLine();
    // Where the curve lies in device pixels: the picture's scale, moved right by the margin and the offset.
    QTransform curve = QTransform::fromScale(scale, scale);
    curve.translate(margin + plan->offset, 0);
    QPainter whole;
    if (drawsInPlace_) {
        whole.begin(&image_);
        whole.setRenderHint(QPainter::Antialiasing);
    }
    // The line's stroke reaches past its path by half its width, and by its miters at sharp turns.
    const double strokeReach = lineMiterLimit * lineWidth / 2 + 1;
    // The area's floor, in rows: the rows above it and below the line's reach are crossed only by the
    // area's two sides, so each of them holds the same pixels.
    const int floorRow = static_cast<int>(std::floor(key.size.height() * scale));
    for (const auto& [from, to, first, last] : ends) {
        const QPainterPath fill = SeriesShape{key.values, key.lo, key.hi, true, true}.span(area, first, last);
        const QPainterPath line =
            SeriesShape{key.values, key.lo, key.hi, false, true}.span(area, first, last);
        const QRectF columns = QRectF(from, 0, to - from, h) & drawable();
        // At one device pixel a point the line's outline is made once for the end and filled in each band:
        // the painter's stroke fills that outline. (At other scales the painter flattens the curves more
        // finely than an outline made apart, so each band strokes the line.)
        const std::optional<QPainterPath> outline =
            scale == 1 && !drawsInPlace_
                ? std::optional(QPainterPathStroker(linePen(key.color)).createStroke(line))
                : std::nullopt;
        // The rows the line's stroke may reach: its outline's, or its path's and the farthest a miter goes.
        const QRectF lineRows = outline ? outline->controlPointRect()
                                        : line.controlPointRect().adjusted(0, -strokeReach, 0, strokeReach);
        const int plainRow = static_cast<int>(std::ceil(lineRows.bottom() * scale));
        const int left = std::clamp(static_cast<int>(std::lround(columns.left() * scale)), 0, w);
        const int right = std::clamp(static_cast<int>(std::lround(columns.right() * scale)), left, w);
        // A row of the area alone, already drawn: the bands below it up to the floor are copies of it.
        int plain = -1;
        for (int top = 0; top < image_.height(); top += moveBandRows) {
            const int bottom = std::min(top + moveBandRows, image_.height());
            if (plain >= 0 && bottom <= floorRow && !drawsInPlace_) {
                const auto* source = bits + plain * bytesPerLine + left * qsizetype(sizeof(QRgb));
                for (int y = top; y < bottom; ++y) {
                    std::memcpy(bits + y * bytesPerLine + left * qsizetype(sizeof(QRgb)), source,
                                std::size_t(right - left) * sizeof(QRgb));
                }
                continue;
            }
            const QRectF band = columns & QRectF(0, top / scale, double(w) / scale, moveBandRows / scale);
            // Above the line nothing is drawn (the area lies below it); below it only the area.
            if (band.isEmpty() || band.bottom() <= lineRows.top()) {
                continue;
            }
            const bool stroked = band.top() < lineRows.bottom();
            if (drawsInPlace_) {
                whole.save();
                whole.setClipRect(band);
                whole.translate(margin + plan->offset, 0);
                whole.fillPath(fill, areaColor(key.color));
                if (stroked) {
                    whole.strokePath(line, linePen(key.color));
                }
                whole.restore();
            } else {
                // The band's pixels seen as a picture of their own: Qt's raster engine walks the rows of
                // the picture it paints, not those of the clip, so a band of the whole picture cost as
                // much as the whole end.
                QImage view(bits + top * bytesPerLine + left * qsizetype(sizeof(QRgb)), right - left,
                            bottom - top, bytesPerLine, image_.format());
                QPainter p(&view);
                p.setRenderHint(QPainter::Antialiasing);
                p.setTransform(
                    QTransform(curve.m11(), 0, 0, curve.m22(), curve.dx() - left, curve.dy() - top));
                p.fillPath(fill, areaColor(key.color));
                if (stroked && outline) {
                    p.fillPath(*outline, key.color);
                } else if (stroked) {
                    p.strokePath(line, linePen(key.color));
                }
            }
            if (plain < 0 && bottom - 1 >= plainRow && bottom - 1 < floorRow) {
                plain = bottom - 1;
            }
        }
    }
    if (drawsInPlace_) {
        whole.end();
    }
    offset_ = plan->offset;
    ++moves_;
    return true;
}

} // namespace norlo
