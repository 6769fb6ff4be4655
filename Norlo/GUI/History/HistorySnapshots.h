#pragma once
// The history screen's rows of the snapshot catalogue.

#include "Norlo/GUI/Kit/Snapshots/SnapshotCatalogue.h"
#include "Norlo/GUI/Kit/Snapshots/SnapshotPass.h"

namespace norlo {

// The view of a catalogue row of this area, built on the pass's objects; an empty shot when the area cannot
// draw the row yet.
SnapshotShot historySnapshot(const SnapshotRow& row, SnapshotPass& pass);

} // namespace norlo
