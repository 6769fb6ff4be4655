// The chassis X-ray views of the snapshot catalogue: the rows of the xray area.
#include "Norlo/GUI/Identity/SnapshotFactories.h"

namespace norlo {

SnapshotShot xraySnapshot(const SnapshotRow& row, SnapshotPass& pass) {
    (void)row;
    (void)pass;
    return {};
}

} // namespace norlo
