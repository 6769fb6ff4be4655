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

// Holds a wrapped label whose text follows a live figure. A label's new text asks every layout up to the
// window to work again, every second for such a sentence; in this box (which has no layout of its own) it
// goes no further, and the box passes it on only when the label's size hints or its height at the box's
// width change. Set the text through the box.
class SteadyLabelBox : public QWidget {
public:
    SteadyLabelBox(QLabel* label, QWidget* parent);
    QLabel* label() const { return label_; }
    void setText(const QString& text);

    QSize sizeHint() const override { return label_->sizeHint(); }
    QSize minimumSizeHint() const override { return label_->minimumSizeHint(); }
    bool hasHeightForWidth() const override { return label_->hasHeightForWidth(); }
    int heightForWidth(int width) const override { return label_->heightForWidth(width); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Shape {
        QSize hint;
        QSize minimum;
        int height = -1;
        bool operator==(const Shape&) const = default;
    };
    Shape shape() const;

    QLabel* label_;
    Shape shape_;
};

// Draws `text` on a baseline with the first occurrence of `number` in `numberFont`, the rest in `font`,
// aligned left at x = 0 or right at x = width. Returns the width drawn.
double drawTextWithNumber(QPainter& painter, const QString& text, const QString& number, const QFont& font,
                          const QFont& numberFont, const QColor& colour, double width, double baseline,
                          Qt::Alignment alignment);

} // namespace norlo
