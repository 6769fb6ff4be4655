#pragma once
// The product name as drawn: a localised name whose second letter is a dotted i (Latin i or Cyrillic і) is
// split around it, and that letter drawn as a dotless stem with a dot of its own colour; any other name
// is drawn whole.

#include <optional>
#include <utility>

#include <QColor>
#include <QFont>
#include <QSizeF>
#include <QString>

class QPainter;

namespace norlo {

struct Wordmark {
    // Fixed texts around the stem; used only when both are given.
    std::optional<QString> head;
    std::optional<QString> tail;
    double size = 32;
    QColor ink;
    QColor dot;
    // The name drawn in place of the localised product name ("Norlo" for artwork that always shows the
    // Latin name); the split rule applies to it as to the localised name.
    std::optional<QString> name;

    // Latin i and Cyrillic і.
    static bool isDottedStem(QStringView character);
    // (head, tail) when the wordmark is split: the given pair, else the split of a name of more than two
    // characters whose second is a dotted stem.
    static std::optional<std::pair<QString, QString>>
    lockup(const std::optional<QString>& head, const std::optional<QString>& tail, const QString& name);
    std::optional<std::pair<QString, QString>> lockup() const { return lockup(head, tail, shownName()); }

    // The name the wordmark stands for: `name`, else the localised product name.
    QString shownName() const;
    // The display family at the wordmark's size, else the system font in semibold; tracking -0.015 × size.
    QFont font() const;
    // The spoken label: head + "i" + tail when split; empty when drawn whole (the text speaks for itself).
    QString accessibleLabel() const;
    // What a screen reader says for a painted wordmark, which has no text of its own to speak: the spoken
    // label when split, else the name.
    QString spokenName() const;

    // The drawn extent: the texts' advances, one line of the font high.
    QSizeF extent() const;
    // Draws with the top-left corner of the extent at `origin`.
    void paint(QPainter& painter, QPointF origin) const;

    // The dot's square, relative to the stem's left edge and baseline.
    QRectF dotRect(qreal stemWidth) const;
};

} // namespace norlo
