#include "Norlo/GUI/Kit/FocusOrder.h"

#include <vector>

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

QWidget* tabStopBefore(QWidget* part) {
    for (QWidget* w = part->previousInFocusChain(); w != nullptr && w != part;
         w = w->previousInFocusChain()) {
        if (!part->isAncestorOf(w) && isTabStop(w)) {
            return w;
        }
    }
    return nullptr;
}

void placeTabStopsAfter(QWidget* anchor, QWidget* follower) {
    // In the order Tab visits them now, from the window on: a part may have ordered its own stops apart
    // from the order they were made in (a footer put after a pane made later).
    std::vector<QWidget*> stops;
    QWidget* window = follower->window();
    for (QWidget* w = window->nextInFocusChain(); w != nullptr && w != window; w = w->nextInFocusChain()) {
        if (follower->isAncestorOf(w) && isTabStop(w)) {
            stops.push_back(w);
        }
    }
    QWidget* last = anchor;
    for (QWidget* stop : stops) {
        QWidget::setTabOrder(last, stop);
        last = stop;
    }
}

} // namespace norlo
