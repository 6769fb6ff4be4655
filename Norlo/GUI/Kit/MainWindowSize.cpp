/*
 * Adds the height a visible menu bar needs to a content size, which comes back unchanged when
 * there is no such bar.
 */
#include "Norlo/GUI/Kit/MainWindowSize.h"

#include <QMainWindow>

namespace norlo {

QSize MainWindowSize::windowFor(const QWidget& window, QSize content) {
    const auto* main = qobject_cast<const QMainWindow*>(&window);
    const QWidget* bar = main != nullptr ? main->menuWidget() : nullptr;
    if (bar == nullptr || bar->isHidden()) {
        return content;
    }
    return {content.width(), content.height() + bar->sizeHint().height()};
}

} // namespace norlo
