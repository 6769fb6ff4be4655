// The model on real timers in the test's Qt application: fan control end to end without a window.
#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include <QTimer>

#include "tests/Norlo/AppCore/Model/HeatedSimulation.h"
#include "tests/Norlo/AppCore/Model/ModelHarness.h"

namespace norlo {

using test::FanCall;
using test::ModelHarness;
using test::runFor;
using test::runUntil;
using Mode = SheetModel::Mode;

namespace {

// The harness's model on the real clock, for tests that run its timers and poll beat.
std::unique_ptr<SheetModel> onTheSystemClock(ModelHarness& h) {
    auto env = h.environmentFor();
    env.clock = &SystemClock::shared();
    return std::make_unique<SheetModel>(h.service, env);
}

} // namespace

TEST(SheetModelLoop, SteersBoostsAndRevertsOnTheSimulatedMachine) {
    test::HeatedModel heated(Mode::sensor);
    SheetModel& model = *heated.model;
    auto& machine = heated.machine;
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
    auto model = onTheSystemClock(h);
    std::atomic<int> reading{0};
    std::atomic<int> overlaps{0};
    h.service->onReadTemperature = [&] {
        if (reading.fetch_add(1) != 0) {
            ++overlaps;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        reading.fetch_sub(1);
    };
    int framesDuringARead = 0;
    model->armLease(LeaseKind::preset, std::nullopt); // a held lease re-publishes every frame
    QObject::connect(model.get(), &SheetModel::leaseChanged, [&] {
        if (reading.load() > 0) {
            ++framesDuringARead;
        }
    });
    const auto start = std::chrono::steady_clock::now();
    model->addDisplayViewer(); // a view shows the values: the frame runs
    model->start();
    runFor(4);
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(overlaps.load(), 0);
    EXPECT_GE(model->pollCounter(), 1);
    EXPECT_LE(model->pollCounter(), static_cast<std::int64_t>(elapsed / 1.5) + 1)
        << "fires during a read are dropped";
    // Counted while a read is under way rather than per second, so a loaded machine cannot fail it.
    EXPECT_GE(framesDuringARead, 1) << "the display frame is not held up by a slow read";
    model.reset(); // waits for the read in flight
}

// With nothing shown the model keeps no timer running on the main thread: the poll queue keeps the
// 1 s beat and the main thread only takes the readings.
TEST(SheetModelLoop, PollsOnceASecondWithNoTimerRunningOnTheMainThread) {
    ModelHarness h;
    auto model = onTheSystemClock(h);
    const auto start = std::chrono::steady_clock::now();
    model->start();
    ASSERT_TRUE(runUntil([&] { return model->pollCounter() >= 3; }, 20)) << "the beat never came";
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_LE(model->pollCounter(), static_cast<std::int64_t>(elapsed) + 1) << "one poll a second at most";
    for (const auto* timer : model->findChildren<QTimer*>()) {
        // The watch for a lost SMC is pushed on by every reading: it never fires while they come.
        if (timer->objectName() != SheetModel::lostWatchName) {
            EXPECT_FALSE(timer->isActive()) << "a timer of the model runs with nothing shown";
        }
    }
    EXPECT_EQ(SheetModelProbe::pendingPollBeats(*model), 1u) << "exactly one beat waits at a time";
}

// A main thread that does not take the readings (busy, or a long stall) is handed one reading; the
// beats that pass meanwhile read nothing and queue nothing, and the rhythm goes on afterwards.
TEST(SheetModelLoop, BeatsThatPassWhileAReadingWaitsAreDroppedNotQueued) {
    ModelHarness h;
    auto model = onTheSystemClock(h);
    std::atomic<int> reads{0};
    h.service->onReadTemperature = [&] { ++reads; };
    model->start();
    ASSERT_TRUE(runUntil([&] { return model->pollCounter() >= 1; }, 20));

    // From here the main thread takes nothing: the next beat leaves a reading, and three more pass.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!SheetModelProbe::readingWaiting(*model) && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(SheetModelProbe::readingWaiting(*model)) << "the beat never read";
    const int readsBefore = reads.load();
    const std::int64_t polled = model->pollCounter();
    std::this_thread::sleep_for(std::chrono::milliseconds(3200));
    EXPECT_EQ(reads.load(), readsBefore) << "beats read nothing while a reading waits";
    EXPECT_TRUE(SheetModelProbe::pollInFlight(*model));

    QCoreApplication::processEvents();
    EXPECT_EQ(model->pollCounter(), polled + 1) << "one reading was waiting, not one per beat";
    EXPECT_TRUE(runUntil([&] { return model->pollCounter() >= polled + 2; }, 20)) << "the rhythm goes on";
    EXPECT_EQ(SheetModelProbe::pendingPollBeats(*model), 1u);
}

} // namespace norlo
