/*
 * Keeps text requests apart from the picture's other commands, so that two recordings can be
 * compared as bytes. A helper finds the recording behind its painter with of() and hands its text
 * over; the request is serialised at once, while the painter still has the state it was made in.
 */
#include "Norlo/GUI/Xray/XrayRecording.h"

#include <QDataStream>
#include <QFontMetricsF>
#include <QPainter>

namespace norlo {

XrayRecording* XrayRecording::of(QPainter& painter) {
    QPaintDevice* device = painter.device();
    // A painter on a plain QPicture passes this test too; the cast then yields nullptr for it.
    if (device == nullptr || device->devType() != QInternal::Picture) {
        return nullptr;
    }
    return dynamic_cast<XrayRecording*>(device);
}

void XrayRecording::text(QPainter& painter, TextKind kind, const QPointF& point, const QString& text,
                         const QFont& font, const QColor& colour, XrayParts::Anchor anchor) {
    Text t{kind, painter.worldTransform(), point, text, font, anchor, {}, {}};
    QDataStream out(&t.request, QIODevice::WriteOnly);
    out << static_cast<int>(kind) << t.transform << painter.opacity() << painter.hasClipping();
    if (painter.hasClipping()) {
        out << painter.clipBoundingRect();
    }
    out << static_cast<int>(painter.compositionMode()) << point << text << font << colour
        << static_cast<int>(anchor);
    // The stream writes into t.request, so everything must be written before t is moved away.
    texts_.push_back(std::move(t));
}

QRectF XrayRecording::Text::bounds() const {
    // Kept after the first call: changing the font, text, point or transform later would leave the
    // old bounds.
    if (measured) {
        return *measured;
    }
    // As the helpers place it: a box the text's width and four more, centred on the point or starting or
    // ending there, one line high; the glyphs' antialiasing may reach a little past it.
    const QFontMetricsF metrics(font);
    const double width = metrics.horizontalAdvance(text);
    double left = point.x() - width / 2;
    // The anchor counts for the parts kind alone; a laptop text is centred whatever its anchor.
    if (kind == TextKind::parts && anchor == XrayParts::Anchor::leading) {
        left = point.x();
    } else if (kind == TextKind::parts && anchor == XrayParts::Anchor::trailing) {
        left = point.x() - width;
    }
    // A text 40 wide at x = 100 spans 78 to 122 centred, 98 to 142 leading and 58 to 102 trailing.
    const QRectF box(left - 2, point.y() - metrics.height() / 2, width + 4, metrics.height());
    measured = transform.mapRect(box);
    return *measured;
}

QByteArray XrayRecording::commands() const {
    return {data(), static_cast<qsizetype>(size())};
}

QByteArray XrayRecording::bytes() const {
    QByteArray all = commands();
    for (const Text& t : texts_) {
        all += t.request;
    }
    return all;
}

} // namespace norlo
