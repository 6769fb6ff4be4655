// The history and chart views of the snapshot catalogue: the rows of the history area.
#include "Norlo/GUI/Identity/SnapshotFactories.h"

namespace norlo {

SnapshotShot historySnapshot(const SnapshotRow& row, SnapshotPass& pass) {
    (void)row;
    (void)pass;
    return {};
}

} // namespace norlo
