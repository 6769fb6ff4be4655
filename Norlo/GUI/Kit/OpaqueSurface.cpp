#include "Norlo/GUI/Kit/OpaqueSurface.h"

#include <utility>

#include <QPaintEvent>
#include <QPainter>

namespace norlo {

OpaqueSurface::OpaqueSurface(QWidget* parent, std::function<void(QPainter&, const QRegion&)> paint)
    : QWidget(parent), paint_(std::move(paint)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The parent keeps the pointer, the hover and the focus: this child only paints.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    // Beneath the parent's other children (buttons drawn over the card).
    lower();
}

void OpaqueSurface::setFill(const QColor& fill) {
    if (fill_ != fill) {
        fill_ = fill;
        update();
    }
}

void OpaqueSurface::updateParentRect(const QRect& rect) {
    const QRect local = rect.translated(-pos()) & this->rect();
    if (!local.isEmpty()) {
        update(local);
    }
}

void OpaqueSurface::updateParentRegion(const QRegion& region) {
    const QRegion local = region.translated(-pos()) & rect();
    if (!local.isEmpty()) {
        update(local);
    }
}

void OpaqueSurface::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    p.fillRect(rect(), fill_);
    p.translate(-QPointF(pos()));
    paint_(p, event->region().translated(pos()));
}

} // namespace norlo
