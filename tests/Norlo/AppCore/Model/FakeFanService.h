#pragma once
// A scripted fan service for the model's tests: fixed fans, readings the test sets, every write recorded,
// and FanControlErrors thrown on demand. Safe to read from the poll queue while the test writes.

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "NorloSMC/FanControlError.h"
#include "NorloSMC/FanService.h"

namespace norlo::test {

struct FanCall {
    enum class Kind { setTarget, setAuto };
    Kind kind;
    int fanIndex;
    double rpm = 0; // setTarget only
    bool operator==(const FanCall&) const = default;
};

inline FanCall target(int fanIndex, double rpm) {
    return {FanCall::Kind::setTarget, fanIndex, rpm};
}
inline FanCall toAuto(int fanIndex) {
    return {FanCall::Kind::setAuto, fanIndex, 0};
}

// Two fans of one range, as a laptop has them.
inline std::vector<FanInfo> twoFans(double minRPM = 1200, double maxRPM = 6200) {
    return {FanInfo{0, "Left fan", "F0Ac", minRPM, maxRPM}, FanInfo{1, "Right fan", "F1Ac", minRPM, maxRPM}};
}

class FakeFanService : public FanService {
public:
    explicit FakeFanService(std::vector<FanInfo> fans = twoFans()) : fans_(std::move(fans)) {}

    // --- script ---
    std::optional<double> temperature = 68; // the control temperature; reset() for none
    std::map<int, double> rpms;             // by fan index; missing = no reading
    std::vector<SensorReading> sensorList;
    std::optional<int> failedFan;
    bool simulated = false;
    bool controllable = true;
    std::optional<std::string> unavailableReason;
    std::map<int, std::string> leftToSystem;
    std::optional<std::string> note;
    // Decides the outcome of a write: nullopt lands, an error is thrown. Called under the lock.
    std::function<std::optional<FanControlError>(const FanCall&)> failWith;
    // Called on every temperature read (the first read of a poll), outside the lock: makes a poll slow.
    std::function<void()> onReadTemperature;
    // What readHold answers, by fan index; missing = nothing readable.
    std::map<int, FanHold> holds;

    // --- record ---
    std::vector<FanCall> calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    // Every service call by name, in order (construction order tests).
    std::vector<std::string> log() const {
        std::lock_guard lock(mutex_);
        return log_;
    }
    void clearRecord() {
        std::lock_guard lock(mutex_);
        calls_.clear();
        log_.clear();
    }
    void setReading(int fanIndex, double rpm) {
        std::lock_guard lock(mutex_);
        rpms[fanIndex] = rpm;
    }
    void setTemperature(std::optional<double> value) {
        std::lock_guard lock(mutex_);
        temperature = value;
    }

    // --- FanService ---
    bool isSimulated() const override { return simulated; }
    std::vector<FanInfo> fans() const override {
        std::lock_guard lock(mutex_);
        log_.push_back("fans");
        return fans_;
    }
    std::optional<int> failedFanIndex() const override {
        std::lock_guard lock(mutex_);
        log_.push_back("failedFanIndex");
        return failedFan;
    }
    std::string sensorName() const override { return "CPU die average"; }
    std::optional<double> readRPM(int fanIndex) override {
        std::lock_guard lock(mutex_);
        log_.push_back("readRPM " + std::to_string(fanIndex));
        auto found = rpms.find(fanIndex);
        return found == rpms.end() ? std::nullopt : std::optional<double>(found->second);
    }
    std::optional<double> readTemperature() override {
        if (onReadTemperature) {
            onReadTemperature();
        }
        std::lock_guard lock(mutex_);
        log_.push_back("readTemperature");
        return temperature;
    }
    std::vector<SensorReading> sensors() override {
        std::lock_guard lock(mutex_);
        log_.push_back("sensors");
        return sensorList;
    }
    FanHold readHold(int fanIndex) override {
        std::lock_guard lock(mutex_);
        log_.push_back("readHold " + std::to_string(fanIndex));
        auto found = holds.find(fanIndex);
        return found == holds.end() ? FanHold{} : found->second;
    }
    void setHold(int fanIndex, FanHold hold) {
        std::lock_guard lock(mutex_);
        holds[fanIndex] = hold;
    }
    bool canControl() const override { return controllable; }
    std::optional<std::string> controlUnavailableReason() const override {
        std::lock_guard lock(mutex_);
        return unavailableReason;
    }
    // For a test that changes it while another thread may ask.
    void setUnavailableReason(std::optional<std::string> reason) {
        std::lock_guard lock(mutex_);
        unavailableReason = std::move(reason);
    }
    std::map<int, std::string> fansLeftToSystem() const override { return leftToSystem; }
    std::optional<std::string> machineNote() const override { return note; }
    void setTarget(int fanIndex, double rpm) override { write(target(fanIndex, rpm)); }
    void setAuto(int fanIndex) override { write(toAuto(fanIndex)); }
    void heartbeat() override {
        std::lock_guard lock(mutex_);
        log_.push_back("heartbeat");
    }

private:
    void write(const FanCall& call) {
        std::lock_guard lock(mutex_);
        log_.push_back(call.kind == FanCall::Kind::setTarget ? "setTarget" : "setAuto");
        calls_.push_back(call);
        if (failWith) {
            if (auto error = failWith(call)) {
                throw *error;
            }
        }
    }

    std::vector<FanInfo> fans_;
    mutable std::mutex mutex_;
    std::vector<FanCall> calls_;
    mutable std::vector<std::string> log_;
};

} // namespace norlo::test
