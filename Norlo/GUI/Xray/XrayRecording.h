#pragma once
// A drawing recorded as commands to learn whether it changed, with its texts kept as what they were asked
// to print: laying a text out (shaping it, measuring it to place it) costs more than the rest of a layer of
// labels, and equal requests print equal pixels. The text helpers write into it instead of drawing.

#include <optional>
#include <vector>

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QPicture>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QTransform>

#include "Norlo/GUI/Xray/XrayParts.h"

class QPainter;

namespace norlo {

class XrayRecording : public QPicture {
public:
    // Which helper asked for a text: where it places the text about its point differs.
    enum class TextKind { parts, laptop };

    struct Text {
        TextKind kind = TextKind::parts;
        QTransform transform; // the painter's, onto the device's logical units
        QPointF point;
        QString text;
        QFont font;
        XrayParts::Anchor anchor = XrayParts::Anchor::centre;
        QByteArray request; // everything that bears on its pixels, to compare
        // Where the text can paint, in the device's logical units (it is measured: a few texts at a time).
        QRectF bounds() const;
        // The bounds once measured: a text compared as the new one is compared again as the old one at the
        // next change, and measuring it shapes it.
        mutable std::optional<QRectF> measured;
    };

    // The recording a painter draws into, or nullptr.
    static XrayRecording* of(QPainter& painter);
    // Keeps a text request with the painter's state that bears on it.
    void text(QPainter& painter, TextKind kind, const QPointF& point, const QString& text, const QFont& font,
              const QColor& colour, XrayParts::Anchor anchor = XrayParts::Anchor::centre);
    // The commands other than the texts.
    QByteArray commands() const;
    const std::vector<Text>& texts() const { return texts_; }
    // Everything recorded: the commands and the texts. Equal bytes draw equal pixels.
    QByteArray bytes() const;

private:
    std::vector<Text> texts_;
};

} // namespace norlo
