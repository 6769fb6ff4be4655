// The fan-control views of the snapshot catalogue: the rows of the control area.
#include "Norlo/GUI/Identity/SnapshotFactories.h"

namespace norlo {

SnapshotShot controlSnapshot(const SnapshotRow& row, SnapshotPass& pass) {
    (void)row;
    (void)pass;
    return {};
}

} // namespace norlo
