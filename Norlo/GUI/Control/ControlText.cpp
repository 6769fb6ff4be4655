#include "Norlo/GUI/Control/ControlText.h"

#include <QFontMetricsF>

namespace norlo {

QLabel* wrappedLabel(const std::string& text, const QFont& font, const QColor& colour, QWidget* parent) {
    auto* label = new QLabel(QString::fromStdString(text), parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(font);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    label->setSizePolicy(policy);
    setLabelColour(label, colour);
    return label;
}

void setLabelColour(QLabel* label, const QColor& colour) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    label->setPalette(palette);
}

double drawTextWithNumber(QPainter& painter, const QString& text, const QString& number, const QFont& font,
                          const QFont& numberFont, const QColor& colour, double width, double baseline,
                          Qt::Alignment alignment) {
    const auto at = number.isEmpty() ? -1 : text.indexOf(number);
    const QString before = at < 0 ? text : text.left(at);
    const QString middle = at < 0 ? QString() : number;
    const QString after = at < 0 ? QString() : text.mid(at + number.size());
    const QFontMetricsF fm(font);
    const QFontMetricsF nm(numberFont);
    const double total =
        fm.horizontalAdvance(before) + nm.horizontalAdvance(middle) + fm.horizontalAdvance(after);
    double x = (alignment & Qt::AlignRight) != 0 ? width - total : 0;
    painter.save();
    painter.setPen(colour);
    painter.setFont(font);
    painter.drawText(QPointF(x, baseline), before);
    x += fm.horizontalAdvance(before);
    painter.setFont(numberFont);
    painter.drawText(QPointF(x, baseline), middle);
    x += nm.horizontalAdvance(middle);
    painter.setFont(font);
    painter.drawText(QPointF(x, baseline), after);
    painter.restore();
    return total;
}

} // namespace norlo
