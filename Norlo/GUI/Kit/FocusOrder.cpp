#include "Norlo/GUI/Kit/FocusOrder.h"

#include <QWidget>

namespace norlo {

namespace {

bool isTabStop(const QWidget* w) {
    return (w->focusPolicy() & Qt::TabFocus) != 0;
}

} // namespace

QWidget* lastTabStopIn(QWidget* root) {
    QWidget* last = nullptr;
    // Once round the window's chain: the parts of `root` need not follow one another in it.
    for (QWidget* w = root->nextInFocusChain(); w != nullptr && w != root; w = w->nextInFocusChain()) {
        if (root->isAncestorOf(w) && isTabStop(w) && w->isVisibleTo(root)) {
            last = w;
        }
    }
    return last;
}

void placeTabStopsAfter(QWidget* anchor, QWidget* follower) {
    QWidget* last = anchor;
    for (QWidget* stop : follower->findChildren<QWidget*>()) {
        if (isTabStop(stop)) {
            QWidget::setTabOrder(last, stop);
            last = stop;
        }
    }
}

} // namespace norlo
