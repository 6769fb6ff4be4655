// What the model says about the machine beyond whether fans can be commanded, fans it must leave alone or
// could not hand back, and putting the fans back after a suspend.
#include "Norlo/AppCore/Model/SheetModel.h"

#include <cstdio>

#include "NorloCore/Localization.h"
#include "NorloCore/SensorNaming.h"
#include "NorloSMC/SuspendClock.h"

namespace norlo {

namespace {

// "Left fan" or "Left fan and Right fan".
std::string fanNames(const std::vector<FanInfo>& fans, const std::set<int>& indices) {
    std::vector<std::string> names;
    for (const auto& fan : fans) {
        if (indices.contains(fan.index)) {
            names.push_back(fan.displayName());
        }
    }
    if (names.empty()) {
        return L("A fan");
    }
    std::string joined = names.front();
    for (std::size_t i = 1; i < names.size(); ++i) {
        joined = L("%@ and %@", {joined, names[i]});
    }
    return joined;
}

} // namespace

std::optional<std::string> SheetModel::controlNote() const {
    if (auto note = service_->machineNote()) {
        return L(*note);
    }
    const auto fans = service_->fans();
    const auto why = service_->controlUnavailableReason();
    // While the SMC does not answer, the owed hand-backs are its problem's to tell (controlProblem).
    if (!stuckFans_.empty() && !smcLost_) {
        const std::string names = fanNames(fans, stuckFans_);
        if (why) {
            return L("Not handed back to the system, and still held at the last speed set: %@. %@",
                     {names, L(*why)});
        }
        return L("Not handed back to the system, and still held at the last speed set: %@. Norlo tries again "
                 "every few seconds.",
                 {names});
    }
    if (why) {
        return L(*why);
    }
    std::string left;
    for (const auto& [index, reason] : service_->fansLeftToSystem()) {
        const std::string sentence = L("%@ is only monitored: %@.", {fanNames(fans, {index}), L(reason)});
        left = left.empty() ? sentence : left + " " + sentence;
    }
    if (adoptionNote_) {
        left = left.empty() ? *adoptionNote_ : *adoptionNote_ + " " + left;
    }
    return left.empty() ? std::nullopt : std::optional<std::string>(left);
}

void SheetModel::adoptFansFoundForced(const Snapshot& snapshot) {
    const auto fans = service_->fans();
    const bool applied = appliedMode_ && *appliedMode_ != Mode::automatic;
    std::set<int> taken, handedBack;
    for (std::size_t i = 0; i < fans.size() && i < snapshot.holds.size(); ++i) {
        const int index = fans[i].index;
        if (snapshot.holds[i].forced != true || isLeftToSystem(index) || stuckFans_.contains(index)) {
            continue;
        }
        if (applied && i < fanModes_.size() && fanModes_[i] != Mode::automatic) {
            taken.insert(index);
        } else if (!told_.contains(index)) {
            handedBack.insert(index);
        }
    }
    if (taken.empty() && handedBack.empty()) {
        return;
    }
    std::string note;
    if (!taken.empty()) {
        std::fprintf(stderr,
                     "norlo: %zu fan(s) were held at a fixed speed at start; the saved setting takes them\n",
                     taken.size());
        note = L("When Norlo started, it found these fans held at a fixed speed and took them into the saved "
                 "setting: %@.",
                 {fanNames(fans, taken)});
    }
    if (!handedBack.empty()) {
        std::fprintf(stderr,
                     "norlo: %zu fan(s) were held at a fixed speed at start; they go back to the system\n",
                     handedBack.size());
        const std::string sentence =
            L("When Norlo started, it found these fans held at a fixed speed and gave "
              "them back to the system: %@.",
              {fanNames(fans, handedBack)});
        note = note.empty() ? sentence : note + " " + sentence;
        for (int index : handedBack) {
            // Owed if refused: written again until it lands or a read-back shows it with the system.
            try {
                commandAuto(index);
            } catch (const FanControlError&) {
            }
        }
    }
    adoptionNote_ = note;
    refreshControlAvailability(); // the band reads the note again
}

bool SheetModel::isLeftToSystem(int fanIndex) const {
    return service_->fansLeftToSystem().contains(fanIndex);
}

void SheetModel::noteStuck(int fanIndex, const FanControlError& error) {
    const bool added = stuckFans_.insert(fanIndex).second;
    if (added) {
        std::fprintf(stderr,
                     "norlo: fan %d was not handed back to the system (%s); it stays at its last speed\n",
                     fanIndex, error.message().c_str());
    }
    refreshControlAvailability(); // the band reads the note again
}

void SheetModel::retryStuckHandBacks() {
    const std::set<int> stuck = stuckFans_;
    for (int index : stuck) {
        const auto position = positionOf(index);
        if (position && *position < fanModes_.size() && fanModes_[*position] != Mode::automatic) {
            continue; // commanded again: it is held on purpose now
        }
        try {
            commandAuto(index);
        } catch (const FanControlError&) {
            // Still refused; the band keeps saying so.
        }
    }
}

bool SheetModel::resumedSinceLastLook() {
    const double suspended = SuspendClock::suspendedSeconds();
    const bool resumed = suspended - suspendedAt_ > SuspendClock::resumeThreshold;
    suspendedAt_ = suspended;
    return resumed;
}

void SheetModel::systemResumed() {
    suspendedAt_ = SuspendClock::suspendedSeconds(); // one resume, whichever way it was seen
    if (service_->isSimulated()) {
        return;
    }
    std::fprintf(stderr, "norlo: resumed from suspend; the fans under command are written again\n");
    if (boostActive()) {
        applyBoostToHardware();
        return;
    }
    const auto fans = service_->fans();
    for (std::size_t i = 0; i < fanModes_.size() && i < fans.size(); ++i) {
        if (fanModes_[i] == Mode::constant) {
            holdConstantFan(i, fans[i]);
        } else if (fanModes_[i] == Mode::sensor) {
            steerGates_.erase(fans[i].index); // the next tick writes its target at once
        }
    }
}

} // namespace norlo
