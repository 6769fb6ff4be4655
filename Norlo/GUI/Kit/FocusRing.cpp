#include "Norlo/GUI/Kit/FocusRing.h"

#include <QWidget>

namespace norlo {

bool showsFocusRing(const QWidget* widget) {
    return widget->hasFocus() && widget->window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

} // namespace norlo
