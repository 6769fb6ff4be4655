// What the screens, the panel and the remote executor do to fan control: modes, speeds, presets, curve edits,
// queries and the first-run welcome.
#include "Norlo/AppCore/Model/SheetModel.h"

#include <cmath>

#include "Norlo/AppCore/Model/DiscoveryModel.h"
#include "Norlo/AppCore/Platform/AppEvents.h"
#include "Norlo/AppCore/Settings/AppSettings.h"

namespace norlo {

// Automatic goes to every fan, even with unlinked fans; another mode goes only to the selected fan
// when they are unlinked.
void SheetModel::setGlobalMode(Mode newMode) {
    CommandScope scope(*this);
    if (service_->fans().empty()) {
        return;
    }
    if (leaseActive()) {
        // Ended without restoring, since the new mode replaces what would come back. It must end
        // before the calls below, or an active boost would make them record the mode instead of
        // writing it.
        endLease(false);
    }
    setMode(newMode);
    if (newMode == Mode::automatic) {
        returnToAuto();
    } else if (linkedFans_) {
        apply(std::nullopt);
    } else {
        apply(std::vector<int>{selectedFan_});
    }
}

// The position is checked only when a single fan is meant. False is returned only for a fraction
// that is not finite; a refused write is reported through note and still returns true.
bool SheetModel::setFan(int position, double fraction, bool alone) {
    CommandScope scope(*this);
    if (!std::isfinite(fraction)) {
        return false; // a zero-width track gives no usable fraction; change nothing
    }
    const auto fans = service_->fans();
    if ((!linkedFans_ || alone) && (position < 0 || static_cast<std::size_t>(position) >= fans.size())) {
        return true; // callers only pass listed positions; an unknown one is ignored
    }
    takeManualControl();
    std::vector<std::size_t> targets;
    if (!linkedFans_ || alone) {
        targets.push_back(static_cast<std::size_t>(position));
    } else {
        for (std::size_t i = 0; i < fans.size(); ++i) {
            // Linked fans that do not respond are left out, except the one being moved, which is
            // written even if it counts as failed.
            if (static_cast<int>(i) == position || !isFanFailed(static_cast<int>(i))) {
                targets.push_back(i);
            }
        }
    }
    for (std::size_t t : targets) {
        const auto& f = fans[t];
        // The same fraction is turned into a speed by each fan's own range, so linked fans with
        // different ranges get different speeds.
        const double speed = speedFromFraction(fraction, f.minRPM, f.maxRPM);
        if (t < fanTargets_.size()) {
            fanTargets_[t] = speed;
            publish(&SheetModel::fanTargetsChanged);
        }
        if (t < fanModes_.size()) {
            fanModes_[t] = Mode::constant;
            publish(&SheetModel::fanModesChanged);
        }
        // Target and mode are already set, so they stay as asked even if this write is refused,
        // and the loop goes on to the next fan.
        try {
            commandFan(f.index, speed);
            noteLanded();
        } catch (const FanControlError& error) {
            note(error);
        }
    }
    return true;
}

// Changes only the shared constant speed, within the grid's range rather than one fan's; no fan is
// written here.
bool SheetModel::setConstRpm(double fraction) {
    if (!std::isfinite(fraction)) {
        return false;
    }
    setConstRpmValue(speedFromFraction(fraction, grid_.hardwareMin, grid_.rpmMax));
    return true;
}

// Automatic is selected first so that, during a boost, updateBoostRestore records it as the mode
// to come back to. The boost then keeps the fans and nothing is written until it ends.
void SheetModel::returnToAuto() {
    CommandScope scope(*this);
    setMode(Mode::automatic);
    if (boostActive()) {
        updateBoostRestore(Mode::automatic);
        saveAppliedConfig(Mode::automatic);
        return;
    }
    std::vector<Mode> autos(fanModes_.size(), Mode::automatic);
    setFanModes(autos);
    // Every fan is offered back, whatever one of them answers: a refusal must not keep the others held.
    std::optional<FanControlError> refused;
    for (const auto& f : service_->fans()) {
        try {
            commandAuto(f.index);
        } catch (const FanControlError& error) {
            // Only the first refusal is kept for the report; later ones do not replace it.
            if (!refused) {
                refused = error;
            }
        }
    }
    // After a refusal appliedMode_ keeps its former value, because not every fan was handed back.
    if (refused) {
        note(*refused);
        saveAppliedConfig(std::nullopt);
        return;
    }
    setAppliedMode(Mode::automatic);
    saveAppliedConfig(std::nullopt);
}

// Changes one fan's mode and leaves mode_ and appliedMode_ alone, so fans can differ from the
// global mode.
void SheetModel::setFanAuto(int position) {
    CommandScope scope(*this);
    if (leaseActive()) {
        endLease(false);
    }
    if (position < 0 || static_cast<std::size_t>(position) >= fanModes_.size()) {
        return;
    }
    // Set before the write and kept if it is refused: retryStuckHandBacks skips any fan whose mode
    // is not automatic, taking it as held on purpose.
    fanModes_[static_cast<std::size_t>(position)] = Mode::automatic;
    publish(&SheetModel::fanModesChanged);
    const auto fans = service_->fans();
    if (static_cast<std::size_t>(position) >= fans.size()) {
        return;
    }
    try {
        commandAuto(fans[static_cast<std::size_t>(position)].index);
        noteLanded();
    } catch (const FanControlError& error) {
        note(error);
    }
}

// Writes mode_ to the given positions, or to every fan when there are none given; positions
// outside the fan list are dropped. Callers set mode, targets and curve beforehand, since all are
// read here.
void SheetModel::apply(const std::optional<std::vector<int>>& positions) {
    CommandScope scope(*this);
    const auto fans = service_->fans();
    if (fans.empty()) {
        return;
    }
    // The boost keeps the fans: the mode is recorded as the one to apply when it ends, and saved,
    // without a write.
    if (boostActive()) {
        updateBoostRestore(mode_);
        saveAppliedConfig(mode_);
        return;
    }
    std::vector<std::size_t> list;
    if (positions) {
        for (int p : *positions) {
            if (p >= 0 && static_cast<std::size_t>(p) < fans.size()) {
                list.push_back(static_cast<std::size_t>(p));
            }
        }
    } else {
        for (std::size_t i = 0; i < fans.size(); ++i) {
            list.push_back(i);
        }
    }
    std::optional<FanControlError> waking;
    std::optional<FanControlError> refused;
    for (std::size_t i : list) {
        const auto& f = fans[i];
        try {
            switch (mode_) {
            case Mode::automatic:
                commandAuto(f.index);
                break;
            case Mode::constant:
                // A fan without an entry of its own in fanTargets_ gets the shared constant speed.
                commandFan(f.index, i < fanTargets_.size() ? fanTargets_[i] : constRpm_);
                break;
            case Mode::sensor: {
                // The curve's speed at the displayed temperature is only a proposal; handoff may
                // decide to release the fan instead. A released fan still gets sensor mode below,
                // so it stays under the curve's control.
                const auto outcome = handoff(f, curve_.rpm(displayTemp_));
                if (outcome.decision.isRelease()) {
                    commandAuto(f.index);
                } else {
                    commandFan(f.index, outcome.decision.rpm);
                }
                break;
            }
            }
        } catch (const FanControlError& error) {
            // A waking fan counts as accepted and takes the new mode below, while a refusal skips
            // that step. If both occur, the refusal is the one reported.
            if (!error.isWaking()) {
                // Every fan is asked, whatever the one before it said; this one keeps its mode.
                refused = error;
                continue;
            }
            waking = error;
        }
        if (i < fanModes_.size()) {
            fanModes_[i] = mode_;
            publish(&SheetModel::fanModesChanged);
        }
    }
    // This is the mode last asked for as a whole; which fans really took it is in fanModes_.
    setAppliedMode(mode_);
    if (refused) {
        note(*refused);
    } else if (waking) {
        note(*waking);
    } else {
        noteLanded();
    }
    saveAppliedConfig(std::nullopt);
}

// Changes the curve and the selection but writes no fan itself. A held speed or preset ends
// without restoring, while a boost goes on.
void SheetModel::applyPreset(FanPreset newPreset) {
    if (leaseActive() && lease_->kind != LeaseKind::boost) {
        endLease(false);
    }
    setCurve(FanCurve(scaled(presetPoints(newPreset), grid_), grid_));
    setPreset(newPreset);
    setCustomPreset(std::nullopt);
    // Comes after the setters because the new restoration is read from the fields they change.
    if (boostActive()) {
        updateBoostRestore(std::nullopt);
    }
}

void SheetModel::applyCustomPreset(const CustomPreset& newPreset) {
    if (leaseActive() && lease_->kind != LeaseKind::boost) {
        endLease(false);
    }
    // A custom preset without its own curve uses its base preset's points, scaled to this
    // machine's grid.
    const auto points = newPreset.curve ? *newPreset.curve : scaled(presetPoints(newPreset.base), grid_);
    setCurve(FanCurve(points, grid_));
    setPreset(std::nullopt);
    setCustomPreset(newPreset);
    presetAppliedAt_ = uptime();
    if (boostActive()) {
        updateBoostRestore(std::nullopt);
    }
}

// The edit is made on a copy and set as a whole. The curve then no longer counts as a preset, so
// both selections are cleared.
void SheetModel::movePoint(int index, double temp, double rpm) {
    FanCurve edited = curve_;
    edited.movePoint(index, temp, rpm);
    setCurve(edited);
    setPreset(std::nullopt);
    setCustomPreset(std::nullopt);
}

void SheetModel::addPoint(double temp) {
    FanCurve edited = curve_;
    const bool added = edited.addPoint(temp).has_value();
    setCurve(edited);
    // The preset selection is dropped only if a point was really added; an edit that the curve
    // turned down leaves it standing.
    if (added) {
        setPreset(std::nullopt);
        setCustomPreset(std::nullopt);
    }
}

void SheetModel::removePoint(int index) {
    FanCurve edited = curve_;
    const bool removed = edited.removePoint(index);
    setCurve(edited);
    if (removed) {
        setPreset(std::nullopt);
        setCustomPreset(std::nullopt);
    }
}

// Raises only the temperature the display moves to; no fan is written in this method itself.
// Automatic is treated as sensor for the applied mode and for the revert.
void SheetModel::simulateCritical() {
    const Mode from = mode_ == Mode::automatic ? Mode::sensor : mode_;
    setAppliedMode(from);
    tempTarget_ = 98.0;
    if (!easeDisplay_) {
        settleDisplay();
    }
    syncFrame(); // a display at rest glides to the new temperature
    criticalRevert(from);
}

// The order of the checks matters: waking, spinning up and being handed back excuse a low speed
// before anything else is looked at. An automatic fan never counts as failed, since the system may
// let it stand still. A fan with no displayed speed does count as failed.
bool SheetModel::isFanFailed(int position) const {
    if (fansWaking_ || isSpinningUp(position) || isHandedBack(position)) {
        return false;
    }
    if (position < 0) {
        return true;
    }
    const auto p = static_cast<std::size_t>(position);
    if (p < fanModes_.size() && fanModes_[p] == Mode::automatic) {
        return false;
    }
    if (p >= fanDisplayRpms_.size()) {
        return true;
    }
    return fanDisplayRpms_[p] < respondingRPM;
}

bool SheetModel::isSpinningUp(int position) const {
    const auto fans = service_->fans();
    if (position < 0 || static_cast<std::size_t>(position) >= fans.size()) {
        return false;
    }
    // Pending spin-ups are kept by the fan's hardware index, not by its position in the list.
    return spinUp_.isPending(fans[static_cast<std::size_t>(position)].index);
}

// Read from the fan's own mode rather than mode_, so it stays right when fans are set one by one.
// Unknown positions count as the system's.
SheetModel::SpeedSource SheetModel::speedSource(int position) const {
    if (position < 0 || static_cast<std::size_t>(position) >= fanModes_.size()) {
        return SpeedSource::system;
    }
    switch (fanModes_[static_cast<std::size_t>(position)]) {
    case Mode::automatic:
        return SpeedSource::system;
    case Mode::sensor:
        return SpeedSource::steered;
    case Mode::constant:
        return SpeedSource::held;
    }
    return SpeedSource::system;
}

void SheetModel::presentWelcomeIfUnseen() {
    // Every machine's first start meets the welcome; on a simulation it says there that the readings are
    // simulated.
    if (settings().hasSeenWelcome()) {
        return;
    }
    // Marked as seen before it is shown, so a start that is cut short during the welcome does not
    // bring it up again.
    settings().setHasSeenWelcome(true); // the store saves on every assignment
    setShowingWelcome(true);
    events_->post(AppEvents::welcomeVisibilityChangedName);
}

// Built on first use and kept, so later calls return the same object. The readings function looks
// at pollCounter_ each time it runs, and so moves to the polled list by itself after the first
// poll.
DiscoveryModel& SheetModel::welcomeDiscovery() {
    if (!welcomeDiscovery_) {
        // From the last poll's readings, so that a later snapshot never waits on the hardware; only one
        // taken before the first poll reads the service, at start-up, as the model's first readings do.
        welcomeDiscovery_ =
            new DiscoveryModel(DiscoveryModel::Readings(
                                   [this] { return pollCounter_ > 0 ? sensorsList_ : service_->sensors(); }),
                               environment_("NORLO_SNAPSHOT").has_value(), this);
    }
    return *welcomeDiscovery_;
}

} // namespace norlo
