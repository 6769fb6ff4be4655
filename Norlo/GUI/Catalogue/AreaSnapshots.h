#pragma once
// The views of the snapshot catalogue, one factory per area. Each area's factory lives in its own folder
// (Norlo/GUI/<Area>/<Area>Snapshots.cpp) and returns the view of every row it knows, built on the pass's
// objects; an empty shot means the area cannot draw the row yet, and the tool reports "failed to render".

#include "Norlo/GUI/Control/ControlSnapshots.h"
#include "Norlo/GUI/History/HistorySnapshots.h"
#include "Norlo/GUI/Identity/IdentitySnapshots.h"
#include "Norlo/GUI/Kit/Snapshots/SnapshotCatalogue.h"
#include "Norlo/GUI/Kit/Snapshots/SnapshotPass.h"
#include "Norlo/GUI/Panel/PanelSnapshots.h"
#include "Norlo/GUI/Settings/SettingsSnapshots.h"
#include "Norlo/GUI/Window/WindowSnapshots.h"
#include "Norlo/GUI/Xray/XraySnapshots.h"

namespace norlo {

// The row's area factory. It also hands the pass the window's root view, which the areas that draw a
// whole window (welcome, X-ray) ask the pass for: only this level knows the window.
SnapshotShot makeSnapshot(const SnapshotRow& row, SnapshotPass& pass);

} // namespace norlo
