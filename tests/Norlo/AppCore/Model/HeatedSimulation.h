#pragma once
// The simulated machine with a heat source a test can turn up and every fan write recorded, and the
// event loop run on real timers until a condition holds: fan control end to end in the test process.

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include <QCoreApplication>
#include <QThread>

#include "NorloSMC/SimulatedFanService.h"
#include "tests/Norlo/AppCore/Model/FakeFanService.h"
#include "tests/Norlo/AppCore/Model/ModelHarness.h"

namespace norlo::test {

// Runs the event loop until the condition holds or the time is up; true when it held.
template <typename Condition> bool runUntil(Condition condition, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (condition()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return condition();
}

inline void runFor(double seconds) {
    runUntil([] { return false; }, seconds);
}

// The simulated machine, with a heat source the test can turn up, and every write recorded.
class HeatedSimulation : public FanService {
public:
    explicit HeatedSimulation(int fans) : machine_(fans) {}

    std::atomic<double> extraHeat{0};
    std::atomic<int> writesOffTheMainThread{0};

    std::vector<FanCall> calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    std::size_t callCount() const {
        std::lock_guard lock(mutex_);
        return calls_.size();
    }

    bool isSimulated() const override { return true; }
    std::vector<FanInfo> fans() const override { return machine_.fans(); }
    std::optional<int> failedFanIndex() const override { return machine_.failedFanIndex(); }
    std::string sensorName() const override { return machine_.sensorName(); }
    std::optional<double> readRPM(int fanIndex) override { return machine_.readRPM(fanIndex); }
    std::optional<double> readTemperature() override {
        auto t = machine_.readTemperature();
        return t ? std::optional<double>(*t + extraHeat.load()) : t;
    }
    std::vector<SensorReading> sensors() override { return machine_.sensors(); }
    void setTarget(int fanIndex, double rpm) override {
        noteThread();
        machine_.setTarget(fanIndex, rpm);
        std::lock_guard lock(mutex_);
        calls_.push_back(target(fanIndex, rpm));
    }
    void setAuto(int fanIndex) override {
        noteThread();
        machine_.setAuto(fanIndex);
        std::lock_guard lock(mutex_);
        calls_.push_back(toAuto(fanIndex));
    }

private:
    void noteThread() {
        if (QThread::currentThread() != QCoreApplication::instance()->thread()) {
            ++writesOffTheMainThread;
        }
    }

    SimulatedFanService machine_;
    mutable std::mutex mutex_;
    std::vector<FanCall> calls_;
};

// A model on real timers over a heated two-fan simulation, started, with the given mode applied and
// fans commanded without ramp smoothing.
struct HeatedModel {
    ModelHarness harness;
    std::shared_ptr<HeatedSimulation> machine = std::make_shared<HeatedSimulation>(2);
    std::unique_ptr<SheetModel> model;

    explicit HeatedModel(SheetModel::Mode mode) {
        harness.settings->setRampSmoothing(RampSmoothing::off);
        auto env = harness.environmentFor();
        env.clock = &SystemClock::shared();
        model = std::make_unique<SheetModel>(machine, env);
        model->start();
        model->setGlobalMode(mode);
    }
};

} // namespace norlo::test
