/*
 * Draws a clickable text, optionally on a rounded fill, and sizes itself from its font and
 * padding. The colour setters only ask for a repaint, whereas the padding setter tells the layout
 * that the size hint has changed.
 */
#include "Norlo/GUI/History/TextButton.h"

#include <QFontMetricsF>
#include <QPainter>

#include "Norlo/GUI/Kit/FocusRing.h"
#include "Norlo/GUI/Kit/PlainButtons.h"
#include "Norlo/GUI/Kit/Shapes.h"
#include "NorloCore/SaturatingInt.h"

namespace norlo {

TextButton::TextButton(const QString& text, const QFont& font, QWidget* parent) : QAbstractButton(parent) {
    setText(text);
    setFont(font);
    setAccessibleName(text);
    setCursor(Qt::PointingHandCursor);
    // Reachable with the Tab key, while a click does not take the focus.
    setFocusPolicy(Qt::TabFocus);
}

void TextButton::setInk(const QColor& ink) {
    ink_ = ink;
    update();
}

void TextButton::setRing(const QColor& ring) {
    ring_ = ring;
    update();
}

void TextButton::setFill(const QColor& fill, double radius) {
    fill_ = fill;
    radius_ = radius;
    update();
}

void TextButton::setPadding(double horizontal, int height) {
    padX_ = horizontal;
    height_ = height;
    updateGeometry();
}

QSize TextButton::sizeHint() const {
    const QFontMetricsF m(font());
    const double w = m.horizontalAdvance(text()) + 2 * padX_;
    const double h = height_ > 0 ? height_ : m.height();
    // Rounding up keeps fractional text widths from being cut: 41.3 plus 10 of padding on either
    // side gives 62.
    return {saturatingInt(w, Rounding::up), saturatingInt(h, Rounding::up)};
}

void TextButton::paintEvent(QPaintEvent* /*event*/) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (isDown()) {
        p.setOpacity(0.7);
    }
    if (fill_.isValid()) {
        p.fillPath(continuousRoundedRect(QRectF(rect()), radius_), fill_);
    }
    p.setFont(font());
    p.setPen(ink_);
    p.drawText(QRectF(rect()), Qt::AlignCenter, text());
    if (hasKeyboardFocus(this)) {
        // Undoes the pressed state's dimming, so the ring stays at full strength.
        p.setOpacity(1);
        const QColor ring = ring_.isValid() ? ring_ : ink_;
        // A valid but fully transparent fill counts as plain text here, whose ring gets a corner
        // radius of at least 4.
        if (fill_.isValid() && fill_.alpha() > 0) {
            drawFocusRingOnAccent(p, QRectF(rect()), radius_, ring);
        } else {
            drawFocusRing(p, QRectF(rect()), std::max(radius_, 4.0), ring);
        }
    }
}

} // namespace norlo
