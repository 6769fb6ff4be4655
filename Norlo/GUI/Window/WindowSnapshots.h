#pragma once
// The main window's rows of the snapshot catalogue, and its root view for the rows other areas draw
// inside the whole window.

#include <memory>

#include <QWidget>

#include "Norlo/GUI/Kit/Snapshots/SnapshotCatalogue.h"
#include "Norlo/GUI/Kit/Snapshots/SnapshotPass.h"

namespace norlo {

class SheetModel;

// The view of a catalogue row of the window; an empty shot when it cannot draw the row yet.
SnapshotShot windowSnapshot(const SnapshotRow& row, SnapshotPass& pass);

// The main window's root view over a model, as the window writer and the welcome shots draw it.
std::unique_ptr<QWidget> windowRootView(SheetModel& model, SnapshotPass& pass);

} // namespace norlo
