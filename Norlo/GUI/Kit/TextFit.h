#pragma once
// Text that fits its room: a font shrunk down to a minimum scale, and text cut at the end or the middle.

#include <QFont>
#include <QString>
#include <QStringList>

namespace norlo {

// The font, its size scaled down just enough for the text to fit on one line in `width` logical pixels,
// but never below minimumScaleFactor × its size (the text may then still overflow and should be elided).
QFont fittedFont(QFont font, const QString& text, qreal width, qreal minimumScaleFactor);

// The text cut at the end with "…" to fit the width (the whole text when it fits).
QString elidedRight(const QString& text, const QFont& font, qreal width);

// The text cut in the middle with "…", keeping its start and its end.
QString elidedMiddle(const QString& text, const QFont& font, qreal width);

// One line of text fitted to its room by the rule every label that can overflow follows: the font shrinks
// (down to minimumScaleFactor × its size) until the text fits, and only text still too wide at that size
// is cut, at the end or in the middle.
struct FittedLine {
    QFont font;
    QString text;
};
FittedLine fitLine(const QString& text, const QFont& font, qreal width, qreal minimumScaleFactor,
                   Qt::TextElideMode cut = Qt::ElideRight);

// The text wrapped at word boundaries into at most maxLines lines of `width`; when it needs more, the last
// line holds the rest of the text cut at its end with "…".
QStringList wrappedLines(const QString& text, const QFont& font, qreal width, int maxLines);

// The width of one line of text in the font, in logical pixels.
qreal textWidth(const QString& text, const QFont& font);

} // namespace norlo
