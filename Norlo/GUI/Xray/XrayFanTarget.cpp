#include "Norlo/GUI/Xray/XrayFanTarget.h"

#include <QEnterEvent>
#include <QPainter>

namespace norlo {

XrayFanTarget::XrayFanTarget(QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
}

void XrayFanTarget::setHovered(bool hovered) {
    if (hovered_ == hovered) {
        return;
    }
    hovered_ = hovered;
    update();
}

bool XrayFanTarget::hitButton(const QPoint& pos) const {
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

void XrayFanTarget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(hovered_ || hasFocus()
                 ? QPen(QColor::fromRgbF(127 / 255.0F, 196 / 255.0F, 236 / 255.0F, 0.42F), 1)
                 : QPen(Qt::NoPen));
    p.setBrush(QColor::fromRgbF(1, 1, 1, hovered_ ? 0.035F : 0.001F));
    p.drawEllipse(r);
}

} // namespace norlo
