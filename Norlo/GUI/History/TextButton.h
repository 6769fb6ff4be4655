#pragma once
// A borderless text button of the history sheets: plain text ("Cancel", "Select all", "Delete chart") or
// text on a filled rounded rectangle (the save button).

#include <QAbstractButton>
#include <QColor>
#include <QFont>

namespace norlo {

class TextButton : public QAbstractButton {
    Q_OBJECT
public:
    TextButton(const QString& text, const QFont& font, QWidget* parent = nullptr);

    void setInk(const QColor& ink);
    // The keyboard's ring: the accent on a plain button, the on-accent colour on an accent fill; the ink
    // until one is given.
    void setRing(const QColor& ring);
    // A fill behind the text (none: plain text); its corner radius.
    void setFill(const QColor& fill, double radius);
    // Extra room around the text: horizontal padding and a fixed height (0: the text's own).
    void setPadding(double horizontal, int height);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor ink_;
    QColor ring_;
    QColor fill_;
    double radius_ = 0;
    double padX_ = 0;
    int height_ = 0;
};

} // namespace norlo
