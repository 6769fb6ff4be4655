#include "Norlo/GUI/Control/ControlText.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QTextLayout>

namespace norlo {

namespace {

// A plain-text label whose wrapped lines stand `spacing` points further apart than the font's own line
// height; QLabel has no line spacing of its own.
class SpacedLabel : public QLabel {
public:
    SpacedLabel(const QString& text, double spacing, QWidget* parent)
        : QLabel(text, parent), spacing_(spacing) {}

    bool hasHeightForWidth() const override { return true; }
    // A layout offers its whole width, but the label takes no more than its maximum: its lines wrap there.
    int heightForWidth(int width) const override {
        return int(std::ceil(laidOut(std::min(width, maximumWidth()), nullptr)));
    }
    QSize sizeHint() const override {
        const int width = maximumWidth() < QWIDGETSIZE_MAX ? maximumWidth() : QLabel::sizeHint().width();
        return {width, heightForWidth(width)};
    }
    // One line: the height at a given width is the layout's business (height for width); a minimum
    // taken at whatever width the label had last would hold a row open at a stale height.
    QSize minimumSizeHint() const override { return {0, int(std::ceil(QFontMetricsF(font()).height()))}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(palette().color(QPalette::WindowText));
        // Given more height than its lines need, a vertically centred label centres them.
        if ((alignment() & Qt::AlignVCenter) != 0) {
            p.translate(0, std::max(0.0, (height() - laidOut(width(), nullptr)) / 2));
        }
        laidOut(width(), &p);
    }

private:
    // Lays the text out at `width`, draws it when given a painter, and returns its height.
    double laidOut(int width, QPainter* painter) const {
        QTextLayout layout(text(), font());
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        const QFontMetricsF metrics(font());
        double y = 0;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(std::max(width, 1));
            line.setPosition(QPointF(0, y));
            y += metrics.height() + spacing_;
        }
        layout.endLayout();
        if (painter != nullptr) {
            layout.draw(painter, QPointF(0, 0));
        }
        return std::max(0.0, y - spacing_);
    }

    double spacing_;
};

} // namespace

QLabel* wrappedLabel(const std::string& text, const QFont& font, const QColor& colour, QWidget* parent,
                     double lineSpacing) {
    auto* label = lineSpacing > 0 ? new SpacedLabel(QString::fromStdString(text), lineSpacing, parent)
                                  : new QLabel(QString::fromStdString(text), parent);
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

SteadyLabelBox::SteadyLabelBox(QLabel* label, QWidget* parent) : QWidget(parent), label_(label) {
    label_->setParent(this);
    label_->show(); // shown with the box
    setSizePolicy(label_->sizePolicy());
    shape_ = shape();
}

SteadyLabelBox::Shape SteadyLabelBox::shape() const {
    return {label_->sizeHint(), label_->minimumSizeHint(), label_->heightForWidth(width())};
}

void SteadyLabelBox::setText(const QString& text) {
    if (label_->text() == text) {
        return;
    }
    label_->setText(text);
    Shape now = shape();
    if (!(now == shape_)) {
        shape_ = now;
        updateGeometry();
    }
}

void SteadyLabelBox::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    label_->setGeometry(rect());
    shape_ = shape();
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
