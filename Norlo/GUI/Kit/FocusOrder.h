#pragma once
// Tab order that follows what is seen when parts of a view are built at different times: a part made
// later (a pane, a tab's content) joins the end of the focus chain, behind controls drawn below it.

#include <vector>

class QWidget;

namespace norlo {

// The last Tab stop inside `root` in focus-chain order, among those shown with it (a hidden pane on its
// way out does not count); null when there is none. A widget that takes no focus cannot anchor an order.
QWidget* lastTabStopIn(QWidget* root);
// The Tab stop just before `part` in the focus chain, outside it; null when there is none. Where a part
// made once sits in the chain, so controls made again inside it later can be put back there.
QWidget* tabStopBefore(QWidget* part);
// Where `stop` is among the Tab stops shown inside `root`, in the order Tab visits them; -1 when it is not
// one of them. With tabStopAt, the same control is found again in a part built anew (another language).
int tabStopIndex(QWidget* root, const QWidget* stop);
// The Tab stop shown at `index` inside `root`, or null.
QWidget* tabStopAt(QWidget* root, int index);
// Puts the Tab stops inside `follower` right after `anchor`, keeping the order Tab visits them in.
void placeTabStopsAfter(QWidget* anchor, QWidget* follower);
// Puts `stops` one after another in the given order (items reordered on screen, one made later), where
// the first of them Tab reaches now stands in the window's chain. Those that take no focus are skipped.
void chainTabStops(const std::vector<QWidget*>& stops);

} // namespace norlo
