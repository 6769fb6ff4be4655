// The model's watch on the hardware: a poll that does not come back in time is a lost SMC, and every few
// polls the fans' modes and targets are read back and held to what was written.
#include "Norlo/AppCore/Model/SheetModel.h"

#include <cmath>
#include <cstdio>
#include <set>

#include <QTimer>
#include <QtGlobal>

#include "NorloCore/Localization.h"

namespace norlo {

std::optional<std::string> SheetModel::controlProblem() const {
    if (smcLost_) {
        return L("The SMC stopped answering, so Norlo handed every fan back to the system.");
    }
    if (holdsLost_) {
        return L("The Mac did not keep the fan speeds Norlo set, so Norlo gave the fans back to the system.");
    }
    return std::nullopt;
}

bool SheetModel::readingHangs(double seconds) {
    std::lock_guard lock(pollMailbox_.mutex);
    if (!pollMailbox_.inFlight || pollMailbox_.snapshot) {
        return false;
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - pollMailbox_.startedAt).count() >
           seconds;
}

void SheetModel::setSmcLost(bool value) {
    smcLost_ = value;
    publish(&SheetModel::smcLostChanged);
}

void SheetModel::setHoldsLost(bool value) {
    holdsLost_ = value;
    publish(&SheetModel::holdsLostChanged);
}

void SheetModel::pollOverdue() {
    {
        std::lock_guard lock(pollMailbox_.mutex);
        // None is being read, or a reading waits for this thread: the hardware answered.
        if (!pollMailbox_.inFlight || pollMailbox_.snapshot) {
            lostTimer_->start();
            return;
        }
    }
    if (smcLost_) {
        // Still lost: the hand-backs are written again, in case a write gets through now.
        retryStuckHandBacks();
        lostTimer_->start();
        return;
    }
    qWarning("norlo: the SMC has not answered for %.0f s: every fan goes back to the system",
             lostPollSeconds_);
    setSmcLost(true);
    // Without readings nothing watches the heat: no fan may stay under Norlo's command. The hand-backs
    // get through as soon as the hardware takes a write.
    giveEveryFanBack();
    refreshControlAvailability();
    lostTimer_->start();
}

void SheetModel::giveEveryFanBack() {
    const bool leased = leaseActive();
    if (lease_) {
        endLease(false);
    }
    const auto fans = service_->fans();
    for (std::size_t i = 0; i < fans.size(); ++i) {
        const bool commanded = leased || (i < fanModes_.size() && fanModes_[i] != Mode::automatic) ||
                               told_.contains(fans[i].index);
        if (!commanded) {
            continue;
        }
        // Given back whatever the hand-back says: nothing may be steered without readings. Until the
        // hardware shows it with the system, its hand-back is written again.
        stuckFans_.insert(fans[i].index);
        awaitingReadBack_.insert(fans[i].index);
        told_.erase(fans[i].index);
    }
    setFanModes(std::vector<Mode>(fanModes_.size(), Mode::automatic));
    retryStuckHandBacks();
    setAppliedMode(Mode::automatic);
    setMode(Mode::automatic);
}

void SheetModel::noteWrite(int fanIndex, bool target, double rpm, const FanControlError* error) {
    ++writeGeneration_;
    const bool waking = error && error->isWaking();
    if (!error) {
        if (target) {
            told_[fanIndex] = Told{rpm, writeGeneration_};
            awaitingReadBack_.erase(fanIndex);
            if (stuckFans_.erase(fanIndex) > 0) {
                refreshControlAvailability(); // taken again: held on purpose now
            }
        } else {
            told_.erase(fanIndex);
        }
    } else if (target) {
        // Refused, or waking: not held at this target (a refused sequence hands the fan back).
        told_.erase(fanIndex);
    }
    if (commandRecord_) {
        commandRecord_->push_back(FanOutcome{fanIndex, !error || waking, target,
                                             error && !waking ? error->message() : std::string()});
    }
}

void SheetModel::checkHolds(const Snapshot& snapshot) {
    if (snapshot.holds.empty() || smcLost_) {
        return;
    }
    if (adoptionPending_) {
        adoptionPending_ = false;
        adoptFansFoundForced(snapshot);
    }
    const auto fans = service_->fans();
    bool gaveBack = false;
    for (std::size_t i = 0; i < fans.size() && i < snapshot.holds.size(); ++i) {
        const int index = fans[i].index;
        if (stuckFans_.contains(index)) {
            // Owed a hand-back: done once the hardware shows it with the system; while it shows the fan
            // forced, written again. A mode that cannot be read back leaves it to the hand-back's own answer.
            if (snapshot.holds[i].forced == true) {
                try {
                    commandAuto(index);
                } catch (const FanControlError&) {
                }
            } else if (snapshot.holds[i].forced == false) {
                stuckFans_.erase(index);
                awaitingReadBack_.erase(index);
                std::fprintf(stderr, "norlo: fan %d is back with the system\n", index);
                refreshControlAvailability();
            } else {
                awaitingReadBack_.erase(index); // no mode to read: the next hand-back that lands settles it
            }
            continue;
        }
        const auto told = told_.find(index);
        if (told == told_.end()) {
            suspects_.erase(index);
            rewrites_.erase(index);
            continue;
        }
        const FanHold& hold = snapshot.holds[i];
        const bool lost = (hold.forced && !*hold.forced) ||
                          (hold.target && std::fabs(*hold.target - told->second.rpm) > holdTolerance);
        if (!lost) {
            suspects_.erase(index);
            rewrites_.erase(index);
            continue;
        }
        // One reading proves nothing: a second one later, with no write between, must agree.
        const auto suspect = suspects_.find(index);
        if (suspect == suspects_.end() || suspect->second.generation != told->second.generation) {
            suspects_[index] = Suspect{uptime(), told->second.generation};
            continue;
        }
        if (uptime() - suspect->second.since < holdConfirmSeconds) {
            continue;
        }
        suspects_.erase(index);
        const double rpm = told->second.rpm;
        if (++rewrites_[index] <= maxRewrites) {
            qWarning("norlo: fan %d no longer holds the %.0f RPM it was given; writing it again", index, rpm);
            try {
                commandFan(index, rpm);
                noteLanded();
            } catch (const FanControlError& error) {
                note(error);
            }
            continue;
        }
        // Written again and lost again: the hardware does not keep it. The fan goes back to the system,
        // and the model says so rather than claim a speed nothing holds.
        qWarning("norlo: fan %d did not keep %.0f RPM even when written again; it goes back to the system",
                 index, rpm);
        rewrites_.erase(index);
        try {
            commandAuto(index);
        } catch (const FanControlError&) {
        }
        if (i < fanModes_.size()) {
            fanModes_[i] = Mode::automatic;
            publish(&SheetModel::fanModesChanged);
        }
        gaveBack = true;
    }
    if (!gaveBack) {
        return;
    }
    setHoldsLost(true);
    if (told_.empty()) {
        // Nothing holds what the configuration asked for any more: it is over, and not restored.
        if (lease_) {
            endLease(false);
        }
        setFanModes(std::vector<Mode>(fanModes_.size(), Mode::automatic));
        setAppliedMode(Mode::automatic);
        setMode(Mode::automatic);
    }
    refreshControlAvailability();
}

} // namespace norlo
