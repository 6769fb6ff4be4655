// The identity views of the snapshot catalogue: the rows of the identity area.
#include "Norlo/GUI/Identity/IdentitySnapshots.h"

namespace norlo {

SnapshotShot identitySnapshot(const SnapshotRow& row, SnapshotPass& pass) {
    (void)row;
    (void)pass;
    return {};
}

} // namespace norlo
