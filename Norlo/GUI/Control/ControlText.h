#pragma once
// Text helpers shared by the fan controls: wrapping labels in a theme colour, and one line of text whose
// number part is set in the number face.

#include <string>

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QPainter>

namespace norlo {

// A word-wrapping label that always takes the full height of its lines.
QLabel* wrappedLabel(const std::string& text, const QFont& font, const QColor& colour, QWidget* parent);
void setLabelColour(QLabel* label, const QColor& colour);

// Draws `text` on a baseline with the first occurrence of `number` in `numberFont`, the rest in `font`,
// aligned left at x = 0 or right at x = width. Returns the width drawn.
double drawTextWithNumber(QPainter& painter, const QString& text, const QString& number, const QFont& font,
                          const QFont& numberFont, const QColor& colour, double width, double baseline,
                          Qt::Alignment alignment);

} // namespace norlo
