#include "Norlo/GUI/Kit/FocusOrder.h"

#include <algorithm>
#include <vector>

#include <QWidget>

namespace norlo {

namespace {

bool isTabStop(const QWidget* w) {
    return (w->focusPolicy() & Qt::TabFocus) != 0;
}

// The Tab stops shown inside `root`, once round the window's chain from `root` (the parts of `root` need
// not follow one another in it).
std::vector<QWidget*> shownTabStops(QWidget* root) {
    std::vector<QWidget*> stops;
    for (QWidget* w = root->nextInFocusChain(); w != nullptr && w != root; w = w->nextInFocusChain()) {
        if (root->isAncestorOf(w) && isTabStop(w) && w->isVisibleTo(root)) {
            stops.push_back(w);
        }
    }
    return stops;
}

} // namespace

QWidget* lastTabStopIn(QWidget* root) {
    const std::vector<QWidget*> stops = shownTabStops(root);
    return stops.empty() ? nullptr : stops.back();
}

int tabStopIndex(QWidget* root, const QWidget* stop) {
    const std::vector<QWidget*> stops = shownTabStops(root);
    const auto at = std::find(stops.begin(), stops.end(), stop);
    return at == stops.end() ? -1 : int(at - stops.begin());
}

QWidget* tabStopAt(QWidget* root, int index) {
    const std::vector<QWidget*> stops = shownTabStops(root);
    return index >= 0 && index < int(stops.size()) ? stops[std::size_t(index)] : nullptr;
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

void chainTabStops(const std::vector<QWidget*>& stops) {
    std::vector<QWidget*> chain;
    for (QWidget* w : stops) {
        if (w != nullptr && isTabStop(w)) {
            chain.push_back(w);
        }
    }
    if (chain.empty()) {
        return;
    }
    const auto inChain = [&chain](const QWidget* w) {
        return std::find(chain.begin(), chain.end(), w) != chain.end();
    };
    // The stop just before the group: before the first of its members in the window's chain.
    QWidget* window = chain.front()->window();
    QWidget* anchor = nullptr;
    for (QWidget* w = window->nextInFocusChain(); w != nullptr && w != window; w = w->nextInFocusChain()) {
        if (inChain(w)) {
            break;
        }
        if (isTabStop(w)) {
            anchor = w;
        }
    }
    QWidget* last = anchor;
    for (QWidget* stop : chain) {
        if (last != nullptr) {
            QWidget::setTabOrder(last, stop);
        }
        last = stop;
    }
}

} // namespace norlo
