// The panel and status-item views of the snapshot catalogue: the rows of the panel area.
#include "Norlo/GUI/Identity/SnapshotFactories.h"

namespace norlo {

SnapshotShot panelSnapshot(const SnapshotRow& row, SnapshotPass& pass) {
    (void)row;
    (void)pass;
    return {};
}

} // namespace norlo
