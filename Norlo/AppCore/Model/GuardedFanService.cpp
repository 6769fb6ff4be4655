/*
 * Puts a time limit between callers and the fan hardware by posting writes to a serial queue and
 * waiting only so long for each. The caller and the queue's thread share a Write record, so either
 * may be the last to let go of it. Under mutex_, overdue_ counts abandoned writes still running
 * and handBacksDue_ holds fans whose hand-back has not begun; each Write has a mutex of its own.
 */
#include "Norlo/AppCore/Model/GuardedFanService.h"

#include <exception>

#include "NorloSMC/FanControlError.h"

namespace norlo {

// One write handed to the write thread, and how it ended.
struct GuardedFanService::Write {
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    bool overdue = false; // its caller stopped waiting
    std::optional<FanControlError> error;
};

GuardedFanService::GuardedFanService(std::shared_ptr<FanService> hardware, std::function<void()> lookChanged,
                                     std::chrono::milliseconds wait)
    : hardware_(std::move(hardware)), wait_(wait), writes_("app.norlo.fan-write", "norlo-fan-write") {
    // The look captures the hardware pointer rather than this, so it shares ownership and touches
    // no other member.
    look_ = std::make_unique<LatestAnswer<Look>>(
        [hardware = hardware_] {
            Look look;
            look.unavailableReason = hardware->controlUnavailableReason();
            look.canControl = hardware->canControl();
            return look;
        },
        Look{}, "app.norlo.control-look", "norlo-control", firstLookWait, std::move(lookChanged));
}

GuardedFanService::~GuardedFanService() = default;

std::shared_ptr<GuardedFanService::Write> GuardedFanService::run(std::function<void()> write, bool wait) {
    auto job = std::make_shared<Write>();
    writes_.post([this, job, write = std::move(write)] {
        std::optional<FanControlError> error;
        try {
            write();
        } catch (const FanControlError& e) {
            error = e;
        } catch (const std::exception& e) {
            // Other standard exceptions become a FanControlError, so setTarget and setAuto can
            // rethrow one type on the caller's thread.
            error = FanControlError::smcError(e.what());
        }
        bool wasOverdue = false;
        {
            std::lock_guard lock(job->mutex);
            job->done = true;
            job->error = error;
            // Read under the same lock that sets done: either the caller sees done in time, or
            // this side sees overdue and takes the count back.
            wasOverdue = job->overdue;
        }
        job->ended.notify_all();
        if (wasOverdue) {
            std::lock_guard lock(mutex_);
            --overdue_;
        }
    });
    if (!wait) {
        return job;
    }
    std::unique_lock lock(job->mutex);
    if (!job->ended.wait_for(lock, wait_, [&] { return job->done; })) {
        job->overdue = true;
        lock.unlock();
        std::lock_guard guard(mutex_);
        // The write may end just before this line, so overdue_ can pass through -1 on its way back
        // to 0; the tests for more than zero still hold.
        ++overdue_;
    }
    return job;
}

void GuardedFanService::setTarget(int fanIndex, double rpm) {
    {
        std::lock_guard lock(mutex_);
        if (overdue_ > 0) {
            throw FanControlError::smcError(notAnswering); // never queued behind a write that hangs
        }
    }
    auto job = run([this, fanIndex, rpm] { hardware_->setTarget(fanIndex, rpm); }, true);
    std::unique_lock lock(job->mutex);
    // A write that ended after the wait but before this check is judged by its real result.
    if (!job->done) {
        lock.unlock();
        // It may still land: the fan goes back to the system right behind it.
        handBackLater(fanIndex);
        throw FanControlError::smcError(notAnswering);
    }
    if (job->error) {
        throw *job->error;
    }
}

void GuardedFanService::setAuto(int fanIndex) {
    bool stuck = false;
    {
        std::lock_guard lock(mutex_);
        if (handBacksDue_.contains(fanIndex)) {
            return; // one is on its way
        }
        handBacksDue_.insert(fanIndex);
        // Behind an overdue write the hand-back could not run yet, so it is queued without
        // waiting.
        stuck = overdue_ > 0;
    }
    auto job = run(
        [this, fanIndex] {
            {
                std::lock_guard lock(mutex_);
                // Erased before the hardware call, so a request made while that call runs queues a
                // fresh hand-back.
                handBacksDue_.erase(fanIndex);
            }
            hardware_->setAuto(fanIndex);
        },
        !stuck);
    std::unique_lock lock(job->mutex);
    // A hand-back still queued or running returns normally; a failure it meets later stays in its
    // Write record.
    if (job->done && job->error) {
        throw *job->error;
    }
}

void GuardedFanService::handBackLater(int fanIndex) {
    {
        std::lock_guard lock(mutex_);
        if (handBacksDue_.contains(fanIndex)) {
            return;
        }
        handBacksDue_.insert(fanIndex);
    }
    run(
        [this, fanIndex] {
            {
                std::lock_guard lock(mutex_);
                handBacksDue_.erase(fanIndex);
            }
            hardware_->setAuto(fanIndex);
        },
        false);
}

bool GuardedFanService::isStuck() const {
    {
        std::lock_guard lock(mutex_);
        if (overdue_ > 0) {
            return true;
        }
    }
    // A look asks the helper (a second or two at worst when it is silent) and the driver.
    return look_->hangsLongerThan(lookHang);
}

bool GuardedFanService::canControl() const {
    return (*look_)().canControl;
}

std::optional<std::string> GuardedFanService::controlUnavailableReason() const {
    return (*look_)().unavailableReason;
}

} // namespace norlo
