// The fan command path: every fan write of the application goes through here, on the main thread.
#include "Norlo/AppCore/Model/SheetModel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <QtGlobal>

#include "Norlo/AppCore/Settings/AppSettings.h"

namespace norlo {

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
    expectSpinUp(fanIndex);
    service_->setTarget(fanIndex, speed);
    auto gate = steerGates_.find(fanIndex);
    if (gate == steerGates_.end()) {
        gate = steerGates_.emplace(fanIndex, newGate()).first;
    }
    gate->second.record(speed, uptime());
    handoffs_.erase(fanIndex);
    if (stuckFans_.erase(fanIndex) > 0) {
        refreshControlAvailability();
    }
}

void SheetModel::commandAuto(int fanIndex) {
    if (isLeftToSystem(fanIndex)) {
        return; // never taken
    }
    try {
        service_->setAuto(fanIndex);
    } catch (const FanControlError& error) {
        if (!error.isWaking()) {
            noteStuck(fanIndex, error);
        }
        throw;
    }
    if (stuckFans_.erase(fanIndex) > 0) {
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
    expectSpinUp(fanIndex);
    try {
        service_->setTarget(fanIndex, speed);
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
    if (controlDenied_) {
        setControlDenied(false);
        refreshControlAvailability();
    }
}

void SheetModel::note(const FanControlError& error) {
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
        const double target = i < fanTargets_.size() ? fanTargets_[i] : constRpm_;
        try {
            commandFan(fans[i].index, target);
            noteLanded();
        } catch (const FanControlError& error) {
            note(error);
        }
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
    std::optional<FanControlError> waking;
    for (const auto& f : service_->fans()) {
        try {
            commandFan(f.index, f.maxRPM);
        } catch (const FanControlError& error) {
            if (error.isWaking()) {
                waking = error;
                continue;
            }
            endLease(false);
            note(error);
            return;
        }
    }
    if (waking) {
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

} // namespace norlo
