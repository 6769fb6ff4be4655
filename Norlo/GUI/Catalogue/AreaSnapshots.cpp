/*
 * Picks the view factory for a catalogue row by its area and returns that factory's shot
 * unchanged.
 */
#include "Norlo/GUI/Catalogue/AreaSnapshots.h"

namespace norlo {

SnapshotShot makeSnapshot(const SnapshotRow& row, SnapshotPass& pass) {
    // Set before the dispatch, so that a factory asking the pass for the window's root view while
    // it builds finds it.
    pass.setWindowRootView(windowRootView);
    switch (row.area) {
    case SnapshotArea::window:
        return windowSnapshot(row, pass);
    case SnapshotArea::control:
        return controlSnapshot(row, pass);
    case SnapshotArea::panel:
        return panelSnapshot(row, pass);
    case SnapshotArea::history:
        return historySnapshot(row, pass);
    case SnapshotArea::xray:
        return xraySnapshot(row, pass);
    case SnapshotArea::settings:
        return settingsSnapshot(row, pass);
    case SnapshotArea::welcome:
        return welcomeSnapshot(row, pass);
    case SnapshotArea::identity:
        break;
    }
    return identitySnapshot(row, pass);
}

} // namespace norlo
