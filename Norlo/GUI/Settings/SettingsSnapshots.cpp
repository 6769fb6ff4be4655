// The settings and welcome views of the snapshot catalogue: the rows of the settings area.
#include "Norlo/GUI/Identity/SnapshotFactories.h"

namespace norlo {

SnapshotShot settingsSnapshot(const SnapshotRow& row, SnapshotPass& pass) {
    (void)row;
    (void)pass;
    return {};
}

} // namespace norlo
