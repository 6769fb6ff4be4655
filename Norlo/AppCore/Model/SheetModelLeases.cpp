// Leases in the model: boosts, held speeds and held presets laid over the user's configuration, and what
// comes back when they end.
#include "Norlo/AppCore/Model/SheetModel.h"

#include <algorithm>
#include <cmath>

#include "NorloCore/Localization.h"

namespace norlo {

// The selected mode_ and the applied appliedMode_ are both kept because they can differ: endLease
// rewrites the fans by the applied one and uses the selected one only when nothing but automatic
// was applied.
SheetModel::Restoration SheetModel::currentRestoration() const {
    return Restoration{mode_, appliedMode_, preset_, customPreset_, constRpm_, curve_.points};
}

// lease_ can be set and no longer active, so presence alone is not enough here; endLease, in
// contrast, clears a lease in either state.
bool SheetModel::leaseActive() const {
    return lease_ && lease_->isActive();
}

bool SheetModel::leaseIsHeld() const {
    return lease_ && lease_->hold;
}

double SheetModel::leaseFraction() const {
    return lease_ ? lease_->fraction() : 0;
}

std::optional<std::string> SheetModel::leaseLabel() const {
    if (!lease_) {
        return std::nullopt;
    }
    switch (lease_->kind) {
    case LeaseKind::boost:
        return L("Boost");
    case LeaseKind::speed:
        return L("Held speed");
    case LeaseKind::preset:
        return L("Held preset");
    }
    return std::nullopt;
}

bool SheetModel::boostActive() const {
    return leaseActive() && lease_->kind == LeaseKind::boost;
}

// An active lease is replaced through replacing(); otherwise, even if an inactive one is still
// stored, a new lease records the present configuration. The lease is set before the boost is
// written because a refusal has to find it there to end it. For the other kinds only the lease is
// recorded here, and no fan is written.
void SheetModel::armLease(LeaseKind kind, std::optional<double> seconds) {
    CommandScope scope(*this);
    restartDisplayFrame();
    if (leaseActive()) {
        setLease(lease_->replacing(kind, seconds));
    } else {
        setLease(ModelLease(kind, currentRestoration(), seconds));
    }
    if (kind == LeaseKind::boost) {
        // A refused write ends the new lease itself (without restoring) and reports the refusal.
        applyBoostToHardware();
    }
}

// With restoring false the lease is dropped and the configuration stays as it is, for callers that
// set a new one or have given the fans back. With true the recorded configuration is put back and
// written to the fans.
void SheetModel::endLease(bool restoring) {
    if (!lease_) {
        return;
    }
    // Copied out before the lease is cleared. The clearing must come before the writes below:
    // while a boost is active, apply and returnToAuto only update what it will restore and write
    // nothing.
    const Restoration restore = lease_->restore;
    setLease(std::nullopt);
    if (!restoring) {
        return;
    }
    setConstRpmValue(restore.constRpm);
    setPreset(restore.preset);
    setCustomPreset(restore.custom);
    setCurve(FanCurve(restore.curvePoints, grid_));
    if (restore.appliedMode == Mode::constant || restore.appliedMode == Mode::sensor) {
        setMode(*restore.appliedMode);
        apply(std::nullopt);
    } else {
        // returnToAuto selects automatic, so the recorded selection is set after it. If sensor was
        // selected but automatic applied, the fans go back to the system and sensor is shown as
        // selected again.
        returnToAuto();
        setMode(restore.mode);
    }
}

// Takes changes made during a boost into what comes back after it, so callers set the new values
// first. Without an argument the applied mode recorded earlier stays: choosing a preset over a
// boost begun in automatic still ends in automatic.
void SheetModel::updateBoostRestore(std::optional<Mode> appliedMode) {
    if (!boostActive()) {
        return;
    }
    Restoration restore = currentRestoration();
    restore.appliedMode = appliedMode ? appliedMode : lease_->restore.appliedMode;
    setLease(lease_->replacingRestore(restore));
}

// Without a position every fan is held. False means that nothing was changed: the speed was not
// finite or no listed fan matched. True does not promise that the hardware took the speed; apply
// reports a refusal.
bool SheetModel::holdSpeed(double rpm, std::optional<int> fanPosition) {
    CommandScope scope(*this);
    if (!std::isfinite(rpm)) {
        return false; // never hold a speed that is not a number
    }
    const auto fans = service_->fans();
    std::vector<int> positions;
    if (fanPosition) {
        if (*fanPosition >= 0 && static_cast<std::size_t>(*fanPosition) < fans.size()) {
            positions.push_back(*fanPosition);
        }
    } else {
        for (std::size_t i = 0; i < fans.size(); ++i) {
            positions.push_back(static_cast<int>(i));
        }
    }
    if (positions.empty()) {
        return false;
    }
    // Each fan is limited by its own range: 9000 RPM becomes 6000 on a fan that ends at 6000 and
    // 5500 on one that ends at 5500.
    for (int p : positions) {
        const auto i = static_cast<std::size_t>(p);
        // Limited to the fan's range, not rounded: a remote speed is written as given.
        const double speed = std::min(std::max(rpm, fans[i].minRPM), fans[i].maxRPM);
        if (i < fanTargets_.size()) {
            fanTargets_[i] = speed;
            publish(&SheetModel::fanTargetsChanged);
        }
        if (i < fanModes_.size()) {
            fanModes_[i] = Mode::constant;
            publish(&SheetModel::fanModesChanged);
        }
    }
    const auto first = static_cast<std::size_t>(positions.front());
    const double firstSpeed = first < fanTargets_.size()
                                  ? fanTargets_[first]
                                  : std::min(std::max(rpm, fans[first].minRPM), fans[first].maxRPM);
    // The single constant speed follows the first fan, while the others keep their own limits in
    // fanTargets_. Targets and mode must be set before apply, which reads both.
    setConstRpmValue(firstSpeed);
    setMode(Mode::constant);
    apply(positions);
    return true;
}

// Unlike applyPreset, this also selects sensor mode and writes the fans. The curve goes first
// because apply computes the speeds from it.
void SheetModel::applyPresetFromRemote(FanPreset newPreset) {
    CommandScope scope(*this);
    setCurve(FanCurve(scaled(presetPoints(newPreset), grid_), grid_));
    setPreset(newPreset);
    setCustomPreset(std::nullopt);
    setMode(Mode::sensor);
    apply(std::nullopt);
}

void SheetModel::toggleBoost() {
    CommandScope scope(*this);
    // Any active lease is ended and restored here, a held speed or preset as well as a boost; a
    // boost starts only when none is active.
    if (leaseActive()) {
        endLease(true);
    } else {
        armLease(LeaseKind::boost, boostSeconds);
    }
}

} // namespace norlo
