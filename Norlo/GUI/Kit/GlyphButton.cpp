#include "Norlo/GUI/Kit/GlyphButton.h"

#include <QPainter>

#include "Norlo/GUI/Kit/PlainButtons.h"
#include "Norlo/GUI/Kit/Symbols.h"

namespace norlo {

GlyphButton::GlyphButton(std::string symbol, double glyphSize, int side, const QString& label,
                         QWidget* parent)
    : QAbstractButton(parent), symbol_(std::move(symbol)), glyphSize_(glyphSize), side_(side) {
    setAccessibleName(label);
    setToolTip(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setFixedSize(side, side);
}

void GlyphButton::setInk(const QColor& ink) {
    if (ink_ != ink) {
        ink_ = ink;
        update();
    }
}

void GlyphButton::setOpacity(double opacity) {
    if (opacity_ != opacity) {
        opacity_ = opacity;
        update();
    }
}

QSize GlyphButton::sizeHint() const {
    return {side_, side_};
}

void GlyphButton::paintEvent(QPaintEvent* /*event*/) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(opacity_ * (isDown() ? 0.6 : 1.0));
    const QRectF box((width() - glyphSize_) / 2, (height() - glyphSize_) / 2, glyphSize_, glyphSize_);
    Symbols::draw(p, symbol_, box, ink_);
    if (hasKeyboardFocus(this) && opacity_ > 0) {
        p.setPen(QPen(ink_, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    }
}

} // namespace norlo
