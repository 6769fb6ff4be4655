// The welcome screen's rows of the snapshot catalogue: the first-run screen waiting for the helper and
// ready, at the welcome window's size.
#include "Norlo/AppCore/Model/SheetModel.h"
#include "Norlo/GUI/Kit/Snapshots/SnapshotFixtures.h"
#include "Norlo/GUI/Settings/SettingsSnapshots.h"
#include "Norlo/GUI/Settings/WelcomeScreen.h"

namespace norlo {

SnapshotShot welcomeSnapshot(const SnapshotRow& row, SnapshotPass& pass) {
    if (row.view != "welcome") {
        return {};
    }
    std::optional<ControlAvailability> availability;
    for (ControlAvailability candidate : {ControlAvailability::available, ControlAvailability::needsHelper}) {
        if (toString(candidate) == row.variant) {
            availability = candidate;
        }
    }
    if (!availability) {
        return {};
    }
    auto model = SnapshotFixtures::freshModel(pass, {.fans = 2}, 1);
    model->setShowingWelcome(true);
    SnapshotFixtures::pinAvailability(*model, *availability);
    // The window's root view shows the welcome while it is up; until that view exists the welcome
    // screen itself is drawn.
    if (auto root = pass.windowRootView(*model)) {
        return {std::move(root), nullptr};
    }
    return {std::make_unique<WelcomeScreen>(*model, model->welcomeDiscovery(), pass.theme(), [] {}), nullptr};
}

} // namespace norlo
