// The main-window views of the snapshot catalogue: the rows of the window area, and the window's root
// view that other areas' window shots draw.
#include "Norlo/GUI/Identity/SnapshotFactories.h"

namespace norlo {

std::unique_ptr<QWidget> windowRootView(SheetModel& model, SnapshotPass& pass) {
    (void)model;
    (void)pass;
    return nullptr;
}

SnapshotShot windowSnapshot(const SnapshotRow& row, SnapshotPass& pass) {
    (void)row;
    (void)pass;
    return {};
}

} // namespace norlo
