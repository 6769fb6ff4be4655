// The fan command path: every fan write of the application goes through here, on the main thread.
#include "Norlo/AppCore/Model/SheetModel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <QtGlobal>

#include "Norlo/AppCore/Settings/AppSettings.h"

namespace norlo {

namespace {

// The refusal of a fan command while the SMC does not answer.
constexpr const char* notAnswering = "the SMC is not answering";

} // namespace

double SheetModel::clampToHardware(double rpm, int fanIndex) const {
    const auto f = fanWithIndex(fanIndex);
    if (!f) {
        return rpm; // an unknown fan is written unclamped: the service decides
    }
    return std::min(std::max(rpm, f->minRPM), f->maxRPM);
}

CommandGate SheetModel::newGate() const {
    return commandGate(steerSmoothing_);
}

void SheetModel::expectSpinUp(int fanIndex) {
    std::optional<double> reading;
    if (auto position = positionOf(fanIndex)) {
        if (*position < lastRawRPMs_.size()) {
            reading = lastRawRPMs_[*position];
        } else if (*position < fanReadTargets_.size()) {
            reading = fanReadTargets_[*position];
        }
    }
    SpinUp next = spinUp_;
    next.expect(fanIndex, reading, uptime());
    if (!(next == spinUp_)) {
        setSpinUp(next);
    }
}

void SheetModel::commandFan(int fanIndex, double rpm) {
    if (isLeftToSystem(fanIndex)) {
        return; // only monitored: the hardware could not take it back safely
    }
    const double speed = clampToHardware(rpm, fanIndex);
    if (!std::isfinite(speed)) {
        // A zero-width drag or a corrupt record must never reach the hardware.
        qWarning("norlo: refused to write a speed that is not a number to fan %d", fanIndex);
        return;
    }
    if (smcLost_) {
        // Nothing watches the heat while the SMC does not answer: no fan is taken from the system.
        const auto error = FanControlError::smcError(notAnswering);
        noteWrite(fanIndex, true, speed, &error);
        throw error;
    }
    expectSpinUp(fanIndex);
    writeTarget(fanIndex, speed);
    auto gate = steerGates_.find(fanIndex);
    if (gate == steerGates_.end()) {
        gate = steerGates_.emplace(fanIndex, newGate()).first;
    }
    gate->second.record(speed, uptime());
    handoffs_.erase(fanIndex);
}

void SheetModel::writeTarget(int fanIndex, double speed) {
    try {
        service_->setTarget(fanIndex, speed);
    } catch (const FanControlError& error) {
        noteWrite(fanIndex, true, speed, &error);
        throw;
    }
    noteWrite(fanIndex, true, speed, nullptr);
}

void SheetModel::holdConstantFan(std::size_t mode, const FanInfo& fan) {
    const double target = mode < fanTargets_.size() ? fanTargets_[mode] : constRpm_;
    try {
        commandFan(fan.index, target);
        noteLanded();
    } catch (const FanControlError& error) {
        note(error);
    }
}

void SheetModel::commandAuto(int fanIndex, bool owedIfRefused) {
    if (isLeftToSystem(fanIndex)) {
        return; // never taken
    }
    try {
        service_->setAuto(fanIndex);
    } catch (const FanControlError& error) {
        noteWrite(fanIndex, false, 0, &error);
        if (!error.isWaking() && owedIfRefused) {
            noteStuck(fanIndex, error);
        }
        throw;
    }
    noteWrite(fanIndex, false, 0, nullptr);
    // While the SMC does not answer, a hand-back that returned may only be queued behind a write that
    // hangs: it stays owed until a read-back shows the fan with the system.
    if (!smcLost_ && !awaitingReadBack_.contains(fanIndex) && stuckFans_.erase(fanIndex) > 0) {
        std::fprintf(stderr, "norlo: fan %d is back with the system\n", fanIndex);
        refreshControlAvailability();
    }
    steerGates_.erase(fanIndex);
    SpinUp next = spinUp_;
    next.release(fanIndex);
    if (!(next == spinUp_)) {
        setSpinUp(next);
    }
}

double SheetModel::smoothedCommand(int fanIndex, double target) {
    const auto response = rampResponse(settings().rampSmoothing());
    if (!response) {
        commandSprings_.erase(fanIndex);
        return target;
    }
    auto spring = commandSprings_.find(fanIndex);
    if (spring == commandSprings_.end()) {
        spring = commandSprings_.emplace(fanIndex, Spring{target, 0}).first;
    }
    return spring->second.step(target, tickStep, *response, 1);
}

SheetModel::HandoffOutcome SheetModel::handoff(const FanInfo& f, double ask) {
    auto entry = handoffs_.find(f.index);
    const bool previous = entry != handoffs_.end() && entry->second.released;
    // A fan without an entry counts as commanded, so an ask inside the resume band is commanded.
    FanHandoff state{previous};
    FanHandoff::Decision decision = state.decide(ask, f.minRPM, f.maxRPM);
    handoffs_[f.index] = state;
    return {decision, previous};
}

void SheetModel::steer(int fanIndex, double rpm) {
    if (isLeftToSystem(fanIndex)) {
        return;
    }
    const double speed = clampToHardware(rpm, fanIndex);
    if (!std::isfinite(speed)) {
        qWarning("norlo: refused to steer fan %d to a speed that is not a number", fanIndex);
        return;
    }
    auto gate = steerGates_.find(fanIndex);
    if (gate == steerGates_.end()) {
        gate = steerGates_.emplace(fanIndex, newGate()).first;
    }
    if (!gate->second.allows(speed, uptime())) {
        return;
    }
    if (smcLost_) {
        return; // steered again once readings come back
    }
    expectSpinUp(fanIndex);
    try {
        writeTarget(fanIndex, speed);
        noteLanded();
    } catch (const FanControlError& error) {
        if (error.isWaking()) {
            steerGates_.erase(fanIndex); // the next tick writes again at once
        }
        note(error);
    }
}

void SheetModel::noteLanded() {
    if (fansWaking_) {
        setFansWaking(false);
    }
    if (holdsLost_) {
        setHoldsLost(false);
        refreshControlAvailability();
    }
    if (controlDenied_) {
        setControlDenied(false);
        refreshControlAvailability();
    }
}

void SheetModel::note(const FanControlError& error) {
    if (smcLost_) {
        return; // refused by the model itself while the SMC is lost, which the band already says
    }
    if (error.isWaking()) {
        if (!fansWaking_) {
            setFansWaking(true);
        }
        return;
    }
    ++refusedWrites_;
    lastRefusal_ = error.message();
    SpinUp next = spinUp_;
    next.clear();
    if (!(next == spinUp_)) {
        setSpinUp(next);
    }
    if (!controlDenied_) {
        setControlDenied(true);
    }
    refreshControlAvailability();
}

void SheetModel::refreshControlAvailability() {
    if (pinnedAvailability_) {
        setControlAvailability(*pinnedAvailability_);
        return;
    }
    if (controlProblem()) {
        setControlAvailability(ControlAvailability::refused);
        return;
    }
    const bool simulated = service_->isSimulated();
    // A driver that keeps the fans to itself refuses every command, whoever sends it.
    if (!simulated && service_->controlUnavailableReason()) {
        setControlAvailability(ControlAvailability::refused);
        return;
    }
    const HelperStatus status = simulated ? HelperStatus::current : helperStatus_();
    setControlAvailability(evaluateControlAvailability(status, isRoot_(), simulated, controlDenied_));
}

void SheetModel::reassertAfterWake() {
    if (!fansWaking_) {
        return;
    }
    if (boostActive()) {
        applyBoostToHardware();
        return;
    }
    const auto fans = service_->fans();
    bool anyConstant = false;
    for (std::size_t i = 0; i < fanModes_.size(); ++i) {
        if (fanModes_[i] != Mode::constant) {
            continue;
        }
        anyConstant = true;
        if (i >= fans.size()) {
            continue;
        }
        holdConstantFan(i, fans[i]);
    }
    if (anyConstant) {
        return;
    }
    // Sensor-mode fans under command are written again by steering, whose gates were dropped.
    for (std::size_t i = 0; i < fanModes_.size(); ++i) {
        if (fanModes_[i] != Mode::sensor) {
            continue;
        }
        if (i >= fans.size()) {
            return;
        }
        auto entry = handoffs_.find(fans[i].index);
        if (entry == handoffs_.end() || !entry->second.released) {
            return;
        }
    }
    setFansWaking(false);
}

void SheetModel::takeManualControl() {
    if (leaseActive()) {
        endLease(false);
    }
    if (mode_ == Mode::constant && appliedMode_ == Mode::constant && !preset_ && !customPreset_) {
        return;
    }
    setPreset(std::nullopt);
    setCustomPreset(std::nullopt);
    setMode(Mode::constant);
    setAppliedMode(Mode::constant);
    saveAppliedConfig(std::nullopt);
}

void SheetModel::applyBoostToHardware() {
    // Every fan is asked, whatever the one before it said.
    std::optional<FanControlError> waking;
    std::optional<FanControlError> refused;
    bool took = false;
    for (const auto& f : service_->fans()) {
        try {
            commandFan(f.index, f.maxRPM);
            took = true;
        } catch (const FanControlError& error) {
            if (error.isWaking()) {
                waking = error;
                took = true;
            } else {
                refused = error;
            }
        }
    }
    if (refused) {
        if (!took) {
            endLease(false); // no fan boosted: no boost
        }
        note(*refused);
    } else if (waking) {
        note(*waking);
    } else {
        noteLanded();
    }
}

bool SheetModel::isHandedBack(int position) const {
    const auto fans = service_->fans();
    if (position < 0 || static_cast<std::size_t>(position) >= fans.size()) {
        return false;
    }
    auto entry = handoffs_.find(fans[static_cast<std::size_t>(position)].index);
    return entry != handoffs_.end() && entry->second.released;
}

// --- a command as one whole ---

// The configuration a command may change, as it was before the command.
struct SheetModel::CommandScope::Saved {
    Mode mode;
    std::optional<Mode> appliedMode;
    std::optional<FanPreset> preset;
    std::optional<CustomPreset> custom;
    double constRpm;
    FanCurve curve;
    std::vector<Mode> fanModes;
    std::vector<double> fanTargets;
    std::optional<ModelLease> lease;
};

SheetModel::CommandScope::CommandScope(SheetModel& model) : model_(model), outer_(!model.commandRecord_) {
    if (!outer_) {
        return;
    }
    saved_ = std::make_unique<Saved>(Saved{model.mode_, model.appliedMode_, model.preset_,
                                           model.customPreset_, model.constRpm_, model.curve_,
                                           model.fanModes_, model.fanTargets_, model.lease_});
    model.commandRecord_.emplace();
}

SheetModel::CommandScope::~CommandScope() {
    try {
        finish();
    } catch (const std::exception& error) {
        qWarning("norlo: settling a command failed: %s", error.what());
    }
}

std::vector<SheetModel::FanOutcome> SheetModel::CommandScope::finish() {
    if (finished_ || !outer_) {
        finished_ = true;
        return {};
    }
    finished_ = true;
    SheetModel& m = model_;
    std::vector<FanOutcome> outcomes = std::move(*m.commandRecord_);
    m.commandRecord_.reset();
    m.lastOutcomes_ = outcomes;

    // What each fan last did with the command.
    std::map<int, FanOutcome> last;
    for (const auto& outcome : outcomes) {
        last[outcome.fanIndex] = outcome;
    }
    bool took = false;
    bool refused = false;
    for (const auto& [index, outcome] : last) {
        took = took || outcome.landed;
        refused = refused || !outcome.landed;
    }
    if (!refused) {
        return outcomes;
    }
    const Saved& before = *saved_;
    // A hand-back is never undone: a fan that refused it is owed it, shown with the system and handed back
    // again until that lands (noteStuck).
    const bool handBackOnly = std::all_of(last.begin(), last.end(), [](const auto& entry) {
        return entry.second.landed || !entry.second.wasTarget;
    });
    if (!took && !handBackOnly) {
        // No fan took it: the command changed nothing, the lease it armed included.
        if (!(m.lease_ == before.lease)) {
            m.setLease(before.lease);
        }
        m.setConstRpmValue(before.constRpm);
        m.setPreset(before.preset);
        m.setCustomPreset(before.custom);
        m.setCurve(before.curve);
        m.setFanTargets(before.fanTargets);
        m.setAppliedMode(before.appliedMode);
        m.setMode(before.mode);
    }
    std::vector<Mode> modes = took || handBackOnly ? m.fanModes_ : before.fanModes;
    const auto fans = m.service_->fans();
    for (const auto& [index, outcome] : last) {
        if (outcome.landed) {
            continue;
        }
        const auto position = m.positionOf(index);
        if (!position || *position >= modes.size()) {
            continue;
        }
        const Mode previous =
            *position < before.fanModes.size() ? before.fanModes[*position] : Mode::automatic;
        if (!outcome.wasTarget) {
            if (!m.stuckFans_.contains(index)) {
                modes[*position] = previous; // waking: it goes back once the fans turn
            }
            continue;
        }
        // Forced without the target asked for: back to the system (the key sequence does so too), and
        // shown there. A fan steered by the curve is steered again by the tick.
        try {
            m.commandAuto(index, false);
        } catch (const FanControlError&) {
        }
        modes[*position] = previous == Mode::sensor && !took ? Mode::sensor : Mode::automatic;
    }
    m.setFanModes(modes);
    const auto commanded =
        std::find_if(modes.begin(), modes.end(), [](Mode mode) { return mode != Mode::automatic; });
    if (commanded == modes.end() && !m.boostActive() && m.stuckFans_.empty()) {
        // No fan carries the configuration any more.
        if (m.lease_) {
            m.endLease(false);
        }
        if (m.appliedMode_ && *m.appliedMode_ != Mode::automatic) {
            m.setAppliedMode(Mode::automatic);
        }
    } else if (commanded != modes.end() && m.appliedMode_.value_or(Mode::automatic) == Mode::automatic) {
        // A fan that refused to go back is still under command: so is the configuration it carries.
        m.setAppliedMode(before.appliedMode.value_or(Mode::automatic) != Mode::automatic ? *before.appliedMode
                                                                                         : *commanded);
    }
    m.saveAppliedConfig(std::nullopt);
    return outcomes;
}

} // namespace norlo
