#pragma once
// Text helpers shared by the fan controls: wrapping labels in a theme colour, and one line of text whose
// number part is set in the number face.

#include <string>

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QPainter>

namespace norlo {

// Extra room between the wrapped lines of the controls' 13-point explanatory sentences.
inline constexpr double sentenceLineSpacing = 4;

// A word-wrapping label that always takes the full height of its lines; `lineSpacing` points are added
// between its lines.
QLabel* wrappedLabel(const std::string& text, const QFont& font, const QColor& colour, QWidget* parent,
                     double lineSpacing = 0);
void setLabelColour(QLabel* label, const QColor& colour);

// Draws `text` on a baseline with the first occurrence of `number` in `numberFont`, the rest in `font`,
// aligned left at x = 0 or right at x = width. Returns the width drawn.
double drawTextWithNumber(QPainter& painter, const QString& text, const QString& number, const QFont& font,
                          const QFont& numberFont, const QColor& colour, double width, double baseline,
                          Qt::Alignment alignment);

} // namespace norlo
