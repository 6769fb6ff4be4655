#pragma once
// The panel's and the menu bar's rows of the snapshot catalogue.

#include "Norlo/GUI/Kit/Snapshots/SnapshotCatalogue.h"
#include "Norlo/GUI/Kit/Snapshots/SnapshotPass.h"

namespace norlo {

// The view of a catalogue row of this area, built on the pass's objects; an empty shot when the area cannot
// draw the row yet.
SnapshotShot panelSnapshot(const SnapshotRow& row, SnapshotPass& pass);

} // namespace norlo
