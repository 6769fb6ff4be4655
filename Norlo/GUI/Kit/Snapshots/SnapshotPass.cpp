#include "Norlo/GUI/Kit/Snapshots/SnapshotPass.h"

#include "Norlo/AppCore/Settings/UserDefaults.h"

namespace norlo {

SnapshotPass::SnapshotPass(bool dark) : dark_(dark), scratch_(std::make_unique<UserDefaults>()) {}

// Objects go in the reverse order of their making: views and models before the stores they use.
SnapshotPass::~SnapshotPass() {
    while (!owned_.empty()) {
        owned_.pop_back();
    }
}

} // namespace norlo
