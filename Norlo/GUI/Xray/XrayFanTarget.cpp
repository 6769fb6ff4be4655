/*
 * A button laid over a fan that shows a faint face and ring when hovered or focused. Pointer
 * events are only reported by signal; the hover look changes when setHovered() is called, which
 * starts an easing whose every step repaints and is passed on. Painting reads its opacities from
 * that eased value, except that keyboard focus brings its ring at once.
 */
#include "Norlo/GUI/Xray/XrayFanTarget.h"

#include <algorithm>

#include <QEnterEvent>
#include <QPainter>

#include "Norlo/GUI/Kit/FocusRing.h"
#include "Norlo/GUI/Kit/Motion.h"
#include "Norlo/GUI/Kit/PlainButtons.h"
#include "Norlo/GUI/Kit/Shapes.h"

namespace norlo {

XrayFanTarget::XrayFanTarget(QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    ease_ = new EasedAnimation(this, Motion::hoverSeconds, EasedAnimation::Curve::easeOut);
    connect(ease_, &EasedAnimation::valueChanged, this, [this](double v) {
        update();
        emit hoverAmountChanged(v);
    });
}

double XrayFanTarget::hoverAmount() const {
    return ease_->value();
}

// On a 255 scale the face goes from 0.255, which rounds to 0, to about 9 when fully hovered.
double XrayFanTarget::fillOpacity(double amount) {
    constexpr double rest = 0.001; // nearly invisible, but still a face that takes the pointer
    constexpr double hovered = 0.035;
    return rest + (hovered - rest) * std::clamp(amount, 0.0, 1.0);
}

double XrayFanTarget::ringOpacity(double amount) {
    return 0.42 * std::clamp(amount, 0.0, 1.0);
}

// Repeating the current state returns before the animation is touched, so a running ease is not
// started again.
void XrayFanTarget::setHovered(bool hovered) {
    if (hovered_ == hovered) {
        return;
    }
    hovered_ = hovered;
    ease_->animateTo(hovered ? 1 : 0);
    update();
}

void XrayFanTarget::setCornerRadius(std::optional<double> radius) {
    if (corner_ == radius) {
        return;
    }
    corner_ = radius;
    update();
}

// The half-pixel inset keeps a ring of width 1, centred on this outline, inside the widget. No
// corner radius means a round face; a radius of 0 is a plain rectangle.
QPainterPath XrayFanTarget::shape() const {
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (corner_) {
        return continuousRoundedRect(r, std::max(0.0, *corner_));
    }
    QPainterPath circle;
    circle.addEllipse(r);
    return circle;
}

// Decides which presses count. On a round 60 by 60 face, (5, 5) has a squared distance of 1250
// from the centre, above 900, so the corner does not press.
bool XrayFanTarget::hitButton(const QPoint& pos) const {
    if (corner_) {
        return shape().contains(QPointF(pos));
    }
    const QPointF c = QRectF(rect()).center();
    const double r = std::min(width(), height()) / 2.0;
    const QPointF d = QPointF(pos) - c;
    return d.x() * d.x() + d.y() * d.y() <= r * r;
}

void XrayFanTarget::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    emit pointerEntered();
}

void XrayFanTarget::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    emit pointerLeft();
}

void XrayFanTarget::setRingColor(const QColor& color) {
    if (ring_ != color) {
        ring_ = color;
        update();
    }
}

// The ring is above 0 as soon as the hover amount is, so the easing shows from its first step even
// while the face still rounds to 0.
bool XrayFanTarget::paintsNothing() const {
    // Keyboard focus shows the full ring at once; the pointer's hover eases.
    const double amount = hasKeyboardFocus(this) ? 1.0 : hoverAmount();
    return ringOpacity(amount) <= 0 && qRound(fillOpacity(hoverAmount()) * 255) == 0;
}

void XrayFanTarget::paintEvent(QPaintEvent*) {
    if (paintsNothing()) {
        return; // at rest the face rounds to nothing; the air beneath repaints it 20 times a second
    }
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    if (hasKeyboardFocus(this)) {
        // The keyboard's ring, in the X-ray's ink, over the hover's face.
        p.fillPath(shape(), QColor::fromRgbF(1, 1, 1, static_cast<float>(fillOpacity(hoverAmount()))));
        if (corner_) {
            drawFocusRing(p, QRectF(rect()), std::max(0.0, *corner_), ring_);
        } else {
            drawDotFocusRing(p, QRectF(rect()).center(), std::min(width(), height()) / 2.0 - 1, ring_);
        }
        return;
    }
    const double ring = ringOpacity(hoverAmount());
    QColor ink = ring_;
    // This replaces whatever alpha the ring colour had; the focus rings above receive the colour
    // unchanged.
    ink.setAlphaF(static_cast<float>(ring));
    p.setPen(ring > 0 ? QPen(ink, 1) : QPen(Qt::NoPen));
    p.setBrush(QColor::fromRgbF(1, 1, 1, static_cast<float>(fillOpacity(hoverAmount()))));
    p.drawPath(shape());
}

} // namespace norlo
