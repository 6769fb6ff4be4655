// The model on real timers in the test's Qt application: fan control end to end without a window.
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>

#include "NorloSMC/SimulatedFanService.h"
#include "tests/Norlo/AppCore/Model/ModelHarness.h"

namespace norlo {

using test::FanCall;
using test::ModelHarness;
using Mode = SheetModel::Mode;

namespace {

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

void runFor(double seconds) {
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
        calls_.push_back(test::target(fanIndex, rpm));
    }
    void setAuto(int fanIndex) override {
        noteThread();
        machine_.setAuto(fanIndex);
        std::lock_guard lock(mutex_);
        calls_.push_back(test::toAuto(fanIndex));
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

} // namespace

TEST(SheetModelLoop, SteersBoostsAndRevertsOnTheSimulatedMachine) {
    ModelHarness h;
    h.settings->setRampSmoothing(RampSmoothing::off);
    auto machine = std::make_shared<HeatedSimulation>(2);
    auto env = h.environmentFor();
    env.clock = &SystemClock::shared();
    SheetModel model(machine, env);
    model.start();
    model.setGlobalMode(Mode::sensor);
    ASSERT_EQ(model.appliedMode(), Mode::sensor);

    // Sensor-mode steering: heat the machine and the ticks command faster fans.
    const double before = model.curve().rpm(model.tempTarget());
    const std::size_t applied = machine->callCount();
    machine->extraHeat = 15;
    ASSERT_TRUE(runUntil(
        [&] {
            const auto calls = machine->calls();
            for (std::size_t i = applied; i < calls.size(); ++i) {
                if (calls[i].kind == FanCall::Kind::setTarget && calls[i].rpm > before + 300) {
                    return true;
                }
            }
            return false;
        },
        15))
        << "the tick never steered the fans up";
    EXPECT_GE(model.pollCounter(), 1);

    // A boost runs out by itself and puts sensor mode back.
    const std::size_t beforeBoost = machine->callCount();
    model.armLease(LeaseKind::boost, 1.5);
    auto calls = machine->calls();
    ASSERT_GE(calls.size(), beforeBoost + 2);
    EXPECT_EQ(calls[beforeBoost], test::target(0, 6200));
    EXPECT_EQ(calls[beforeBoost + 1], test::target(1, 6200));
    ASSERT_TRUE(runUntil([&] { return !model.lease(); }, 15)) << "the boost never ended";
    calls = machine->calls();
    ASSERT_GT(calls.size(), beforeBoost + 2);
    EXPECT_EQ(calls.back().kind, FanCall::Kind::setTarget);
    EXPECT_LT(calls.back().rpm, 6200) << "sensor mode is back after the boost";
    EXPECT_EQ(model.appliedMode(), Mode::sensor);

    // The CPU reaches the limit: every fan goes back to the system and the banner shows.
    const std::size_t beforeHeat = machine->callCount();
    machine->extraHeat = 40;
    ASSERT_TRUE(runUntil([&] { return model.revertBannerVisible(); }, 15)) << "no safety revert";
    calls = machine->calls();
    ASSERT_GE(calls.size(), beforeHeat + 2);
    EXPECT_EQ(calls[calls.size() - 2], test::toAuto(0));
    EXPECT_EQ(calls[calls.size() - 1], test::toAuto(1));
    EXPECT_EQ(model.fanModes(), (std::vector<Mode>{Mode::automatic, Mode::automatic}));
    EXPECT_EQ(model.appliedMode(), Mode::automatic);
    EXPECT_EQ(model.revertTemp(), 95);

    // And it stays that way: nothing is steered again.
    const std::size_t afterRevert = machine->callCount();
    runFor(1.5);
    EXPECT_EQ(machine->callCount(), afterRevert);
    EXPECT_EQ(machine->writesOffTheMainThread.load(), 0) << "every fan write is made on the main thread";
}

TEST(SheetModelLoop, ASlowReadStretchesThePollButNeverOverlapsAndFramesKeepRunning) {
    ModelHarness h;
    auto env = h.environmentFor();
    env.clock = &SystemClock::shared();
    auto model = std::make_unique<SheetModel>(h.service, env);
    std::atomic<int> reading{0};
    std::atomic<int> overlaps{0};
    h.service->onReadTemperature = [&] {
        if (reading.fetch_add(1) != 0) {
            ++overlaps;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        reading.fetch_sub(1);
    };
    int frames = 0;
    model->armLease(LeaseKind::preset, std::nullopt); // a held lease re-publishes every frame
    QObject::connect(model.get(), &SheetModel::leaseChanged, [&] { ++frames; });
    const auto start = std::chrono::steady_clock::now();
    model->addDisplayViewer(); // a view shows the values: the frame runs
    model->start();
    runFor(4);
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(overlaps.load(), 0);
    EXPECT_GE(model->pollCounter(), 1);
    EXPECT_LE(model->pollCounter(), static_cast<std::int64_t>(elapsed / 1.5) + 1)
        << "fires during a read are dropped";
    EXPECT_GE(frames, 10) << "the display frame is not held up by a slow read";
    model.reset(); // waits for the read in flight
}

} // namespace norlo
