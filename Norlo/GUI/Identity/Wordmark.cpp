/*
 * Splits a product name around its dotted second letter, then measures, speaks and draws it from
 * that one split. lockup() decides between split and whole, and the label, the extent and the
 * painting all ask it, so they agree. font() is likewise the single source of metrics; the
 * measured width matches the drawn one only while extent() and paint() add up the same advances.
 */
#include "Norlo/GUI/Identity/Wordmark.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextBoundaryFinder>

#include "Norlo/GUI/Kit/Fonts.h"
#include "NorloCore/Localization.h"

namespace norlo {

namespace {

const QString dotlessI = QStringLiteral("\u0131");

// User-perceived characters of a text.
QStringList graphemes(const QString& text) {
    QStringList out;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        qsizetype end = finder.position();
        out.append(text.mid(start, end - start));
        start = end;
    }
    return out;
}

} // namespace

bool Wordmark::isDottedStem(QStringView character) {
    return character == u"i" || character == u"\u0456";
}

std::optional<std::pair<QString, QString>> Wordmark::lockup(const std::optional<QString>& head,
                                                            const std::optional<QString>& tail,
                                                            const QString& name) {
    if (head && tail) {
        return std::pair{*head, *tail};
    }
    QStringList characters = graphemes(name);
    // "Nib" splits into "N" and "b"; "Ni" stays whole, as nothing would follow the stem.
    if (characters.size() > 2 && isDottedStem(characters[1])) {
        return std::pair{characters[0], characters.mid(2).join(QString())};
    }
    return std::nullopt;
}

QString Wordmark::shownName() const {
    return name ? *name : QString::fromStdString(L("Norlo"));
}

QFont Wordmark::font() const {
    QFont font = Fonts::system(size, QFont::DemiBold);
    if (const auto& family = Fonts::displayFamily()) {
        font.setFamily(*family);
    }
    // Points of the design are logical pixels; keep the fractional size.
    font.setPixelSize(std::max(1, int(std::lround(size))));
    // At size 32 this is -0.48 pixels after each character.
    font.setLetterSpacing(QFont::AbsoluteSpacing, -0.015 * size);
    return font;
}

QString Wordmark::accessibleLabel() const {
    if (auto parts = lockup()) {
        return parts->first + QStringLiteral("i") + parts->second;
    }
    return {};
}

QString Wordmark::spokenName() const {
    // A split label holds at least the "i", so an empty one can only mean the name is drawn whole.
    const QString label = accessibleLabel();
    return label.isEmpty() ? shownName() : label;
}

QSizeF Wordmark::extent() const {
    QFontMetricsF metrics(font());
    qreal width = 0;
    if (auto parts = lockup()) {
        width = metrics.horizontalAdvance(parts->first) + metrics.horizontalAdvance(dotlessI) +
                metrics.horizontalAdvance(parts->second);
    } else {
        width = metrics.horizontalAdvance(shownName());
    }
    return {width, metrics.height()};
}

QRectF Wordmark::dotRect(qreal stemWidth) const {
    QFontMetricsF metrics(font());
    qreal side = 0.2 * size;
    // Y grows downwards from the baseline, so the dot's top lies 1.053 cap heights above it. At
    // size 32 with a cap height of 20, the side is 6.4 and the dot spans -21.06 to -14.66.
    qreal bottom = -(1.053 * metrics.capHeight() - side);
    return {stemWidth / 2 - side / 2, bottom - side, side, side};
}

void Wordmark::paint(QPainter& painter, QPointF origin) const {
    QFont f = font();
    QFontMetricsF metrics(f);
    // drawText takes the baseline, so the ascent is added to the top edge.
    QPointF pen(origin.x(), origin.y() + metrics.ascent());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setFont(f);
    painter.setPen(ink);
    auto parts = lockup();
    if (!parts) {
        painter.drawText(pen, shownName());
        painter.restore();
        return;
    }
    painter.drawText(pen, parts->first);
    pen.rx() += metrics.horizontalAdvance(parts->first);
    painter.drawText(pen, dotlessI);
    qreal stemWidth = metrics.horizontalAdvance(dotlessI);
    // The stem's advance includes the tracking; centre the dot on the glyph itself.
    QRectF dotBox = dotRect(stemWidth - f.letterSpacing()).translated(pen);
    // The ellipse would be outlined by a pen, while text needs one; hence it goes off here and
    // back to ink for the tail.
    painter.setPen(Qt::NoPen);
    painter.setBrush(dot);
    painter.drawEllipse(dotBox);
    painter.setPen(ink);
    pen.rx() += stemWidth;
    painter.drawText(pen, parts->second);
    painter.restore();
}

} // namespace norlo
