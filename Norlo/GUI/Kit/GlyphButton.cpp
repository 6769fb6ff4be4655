/*
 * Paints one symbol centred in a fixed square and leaves the pressing and clicking to
 * QAbstractButton. The setters store a colour or an opacity and ask for a repaint only when the
 * value differs; paintEvent then draws from those fields.
 */
#include "Norlo/GUI/Kit/GlyphButton.h"

#include <QPainter>

#include "Norlo/GUI/Kit/FocusRing.h"
#include "Norlo/GUI/Kit/PlainButtons.h"
#include "Norlo/GUI/Kit/Symbols.h"

namespace norlo {

namespace {
constexpr double ringRadius = 6;
} // namespace

GlyphButton::GlyphButton(std::string symbol, double glyphSize, int side, const QString& label,
                         QWidget* parent)
    : QAbstractButton(parent), symbol_(std::move(symbol)), glyphSize_(glyphSize), side_(side) {
    setAccessibleName(label);
    setToolTip(label);
    setCursor(Qt::PointingHandCursor);
    // Tab reaches the button, but a click on it leaves the keyboard focus where it was.
    setFocusPolicy(Qt::TabFocus);
    setFixedSize(side, side);
}

void GlyphButton::setInk(const QColor& ink) {
    if (ink_ != ink) {
        ink_ = ink;
        update();
    }
}

void GlyphButton::setRing(const QColor& ring) {
    if (ring_ != ring) {
        ring_ = ring;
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
    // A pressed button keeps 60% of its own opacity: 0.5 is painted at 0.3. The focus ring below
    // fades with it.
    p.setOpacity(opacity_ * (isDown() ? 0.6 : 1.0));
    const QRectF box((width() - glyphSize_) / 2, (height() - glyphSize_) / 2, glyphSize_, glyphSize_);
    Symbols::draw(p, symbol_, box, ink_);
    if (hasKeyboardFocus(this) && opacity_ > 0) {
        drawFocusRing(p, QRectF(rect()), ringRadius, ring_.isValid() ? ring_ : ink_);
    }
}

} // namespace norlo
