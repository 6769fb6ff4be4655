/*
 * Keeps the latest measurement only: each query goes through measure(), which lays the text out
 * again when font, text or room differs from the last call.
 */
#include "Norlo/GUI/Kit/MeasuredText.h"

#include <QFontMetricsF>

namespace norlo {

void MeasuredText::measure(const QFont& font, const QString& text, double room) {
    if (measured_ && room == room_ && text == text_ && font == font_) {
        return;
    }
    const QFontMetricsF metrics(font);
    shown_ = room < 0 ? text : metrics.elidedText(text, Qt::ElideRight, room);
    width_ = metrics.horizontalAdvance(shown_);
    font_ = font;
    text_ = text;
    room_ = room;
    measured_ = true;
}

double MeasuredText::width(const QFont& font, const QString& text) {
    measure(font, text, -1);
    return width_;
}

// The reference is to shown_, which the next call with other arguments overwrites, width()
// included.
const QString& MeasuredText::elided(const QFont& font, const QString& text, double room) {
    measure(font, text, room);
    return shown_;
}

double MeasuredText::elidedWidth(const QFont& font, const QString& text, double room) {
    measure(font, text, room);
    return width_;
}

} // namespace norlo
