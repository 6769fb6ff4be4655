#pragma once
// The fan service as the application's main thread meets it: no call waits on the hardware for long,
// whatever the hardware does.
//
// - Reads pass straight through: the model makes them on its poll queue and watches how long they take.
// - Each write runs on a thread of its own ("norlo-fan-write") and is waited for at most the write wait.
//   A target write that takes longer counts as refused, and its fan is handed back behind it, so that a
//   target never lands unobserved. While such a write still hangs, targets are refused at once.
// - A hand-back is never refused for want of time: it queues (once per fan) and counts as done, getting
//   through as soon as the hardware answers again.
// - Whether fans can be controlled, and why not, come from the last look, taken on a thread of its own
//   ("norlo-control"); each question starts the next look.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Norlo/AppCore/Platform/LatestAnswer.h"
#include "Norlo/AppCore/Platform/SerialQueue.h"
#include "NorloSMC/FanService.h"

namespace norlo {

class GuardedFanService : public FanService {
public:
    // How long a caller waits for a write.
    static constexpr std::chrono::milliseconds writeWait{400};
    // How long construction waits for the first look at control; until it comes, control is off.
    static constexpr std::chrono::milliseconds firstLookWait{1500};
    // A look at control taking longer than this hangs (the helper's client gives up well before).
    static constexpr std::chrono::seconds lookHang{10};
    // The refusal of a target write the hardware did not answer in time.
    static constexpr const char* notAnswering = "the SMC did not answer in time";

    // lookChanged: called on the look's thread when a look found control otherwise than the one before.
    explicit GuardedFanService(std::shared_ptr<FanService> hardware, std::function<void()> lookChanged = {},
                               std::chrono::milliseconds wait = writeWait);
    ~GuardedFanService() override;
    GuardedFanService(const GuardedFanService&) = delete;
    GuardedFanService& operator=(const GuardedFanService&) = delete;

    bool isSimulated() const override { return hardware_->isSimulated(); }
    std::vector<FanInfo> fans() const override { return hardware_->fans(); }
    std::optional<int> failedFanIndex() const override { return hardware_->failedFanIndex(); }
    std::string sensorName() const override { return hardware_->sensorName(); }
    std::optional<double> readRPM(int fanIndex) override { return hardware_->readRPM(fanIndex); }
    std::optional<double> readTemperature() override { return hardware_->readTemperature(); }
    std::vector<SensorReading> sensors() override { return hardware_->sensors(); }
    FanHold readHold(int fanIndex) override { return hardware_->readHold(fanIndex); }
    // Known from the start, never read from the hardware: asked straight.
    std::map<int, std::string> fansLeftToSystem() const override { return hardware_->fansLeftToSystem(); }
    std::optional<std::string> machineNote() const override { return hardware_->machineNote(); }
    bool canControl() const override;
    std::optional<std::string> controlUnavailableReason() const override;
    void setTarget(int fanIndex, double rpm) override;
    void setAuto(int fanIndex) override;
    // Passes straight through, on the caller's thread (the poll queue, once per tick).
    void heartbeat() override { hardware_->heartbeat(); }

    // A write has been running longer than the wait, or a look far longer than it should: the hardware
    // hangs.
    bool isStuck() const;
    const std::shared_ptr<FanService>& hardware() const { return hardware_; }

private:
    struct Write;
    // What a look at control found.
    struct Look {
        bool canControl = false;
        std::optional<std::string> unavailableReason;
        bool operator==(const Look&) const = default;
    };
    // Runs a write on the write thread and waits for it at most wait_; the write, done or still running.
    std::shared_ptr<Write> run(std::function<void()> write, bool wait);
    void handBackLater(int fanIndex);

    std::shared_ptr<FanService> hardware_;
    const std::chrono::milliseconds wait_;

    mutable std::mutex mutex_;
    int overdue_ = 0;            // writes waited for in vain that still run
    std::set<int> handBacksDue_; // fans with a hand-back queued and not begun

    // Declared last: destroyed (joined) first, while everything their blocks use still exists.
    std::unique_ptr<LatestAnswer<Look>> look_;
    SerialQueue writes_;
};

} // namespace norlo
