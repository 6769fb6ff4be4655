/*
 * Ties elements painted inside a widget to its accessible interface and to the screen, and looks
 * after their registration with Qt.
 */
#include "Norlo/GUI/Kit/AccessibleElements.h"

namespace norlo {

QWindow* PaintedElementInterface::window() const {
    QAccessibleInterface* p = parent();
    return p != nullptr ? p->window() : nullptr;
}

QAccessibleInterface* PaintedElementInterface::parent() const {
    return widget_ ? QAccessible::queryAccessibleInterface(widget_.data()) : nullptr;
}

QRect PaintedElementInterface::rect() const {
    if (!isValid()) {
        return {};
    }
    // A subclass's isValid() must be false once the widget is gone, as widget_ is dereferenced
    // next.
    const QRect local = localRect();
    return {widget_->mapToGlobal(local.topLeft()), local.size()};
}

PaintedElementCache::~PaintedElementCache() {
    // Interfaces handed out by at() die here.
    for (QAccessible::Id id : ids_) {
        QAccessible::deleteAccessibleInterface(id);
    }
}

int PaintedElementCache::indexOf(const QAccessibleInterface* element) const {
    for (std::size_t i = 0; i < ids_.size(); ++i) {
        if (QAccessible::accessibleInterface(ids_[i]) == element) {
            return int(i);
        }
    }
    return -1;
}

} // namespace norlo
