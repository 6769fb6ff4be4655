#pragma once
// The views of the snapshot catalogue, one factory per area. Each area's factory lives in its own folder
// (Norlo/GUI/<Area>/<Area>Snapshots.cpp) and returns the view of every row it knows, built on the pass's
// objects; an empty shot means the area cannot draw the row yet, and the tool reports "failed to render".

#include <memory>

#include <QWidget>

#include "Norlo/GUI/Identity/SnapshotCatalogue.h"
#include "Norlo/GUI/Identity/SnapshotPass.h"

namespace norlo {

class SheetModel;

SnapshotShot windowSnapshot(const SnapshotRow& row, SnapshotPass& pass);
SnapshotShot controlSnapshot(const SnapshotRow& row, SnapshotPass& pass);
SnapshotShot panelSnapshot(const SnapshotRow& row, SnapshotPass& pass);
SnapshotShot historySnapshot(const SnapshotRow& row, SnapshotPass& pass);
SnapshotShot xraySnapshot(const SnapshotRow& row, SnapshotPass& pass);
SnapshotShot settingsSnapshot(const SnapshotRow& row, SnapshotPass& pass);
// Settings/WelcomeSnapshots.cpp: the first-run screen's rows.
SnapshotShot welcomeSnapshot(const SnapshotRow& row, SnapshotPass& pass);
SnapshotShot identitySnapshot(const SnapshotRow& row, SnapshotPass& pass);

// The row's area factory.
SnapshotShot makeSnapshot(const SnapshotRow& row, SnapshotPass& pass);

// The main window's root view over a model, as the window writer and the welcome shots draw it; none
// until the window's root view exists. Defined with the window's snapshots.
std::unique_ptr<QWidget> windowRootView(SheetModel& model, SnapshotPass& pass);

} // namespace norlo
