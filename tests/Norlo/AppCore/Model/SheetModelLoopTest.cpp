// The model on real timers in the test's Qt application: fan control end to end without a window.
#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include <QTimer>

#include "support/WaitUntil.h"
#include "tests/Norlo/AppCore/Model/HeatedSimulation.h"
#include "tests/Norlo/AppCore/Model/ModelHarness.h"

namespace norlo {

using test::FanCall;
using test::ModelHarness;
using test::runUntil;
using Mode = SheetModel::Mode;

namespace {

// Every wait below is for a condition; this bound only turns a hang into a failure, far beyond a loaded
// machine under the sanitizers.
constexpr double hangGuardSeconds = 60;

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
        hangGuardSeconds))
        << "the tick never steered the fans up";
    EXPECT_GE(model.pollCounter(), 1);

    // A boost runs out by itself and puts sensor mode back.
    const std::size_t beforeBoost = machine->callCount();
    model.armLease(LeaseKind::boost, 1.5);
    auto calls = machine->calls();
    ASSERT_GE(calls.size(), beforeBoost + 2);
    EXPECT_EQ(calls[beforeBoost], test::target(0, 6200));
    EXPECT_EQ(calls[beforeBoost + 1], test::target(1, 6200));
    ASSERT_TRUE(runUntil([&] { return !model.lease(); }, hangGuardSeconds)) << "the boost never ended";
    calls = machine->calls();
    ASSERT_GT(calls.size(), beforeBoost + 2);
    EXPECT_EQ(calls.back().kind, FanCall::Kind::setTarget);
    EXPECT_LT(calls.back().rpm, 6200) << "sensor mode is back after the boost";
    EXPECT_EQ(model.appliedMode(), Mode::sensor);

    // The CPU reaches the limit: every fan goes back to the system and the banner shows.
    const std::size_t beforeHeat = machine->callCount();
    machine->extraHeat = 40;
    ASSERT_TRUE(runUntil([&] { return model.revertBannerVisible(); }, hangGuardSeconds))
        << "no safety revert";
    calls = machine->calls();
    ASSERT_GE(calls.size(), beforeHeat + 2);
    EXPECT_EQ(calls[calls.size() - 2], test::toAuto(0));
    EXPECT_EQ(calls[calls.size() - 1], test::toAuto(1));
    EXPECT_EQ(model.fanModes(), (std::vector<Mode>{Mode::automatic, Mode::automatic}));
    EXPECT_EQ(model.appliedMode(), Mode::automatic);
    EXPECT_EQ(model.revertTemp(), 95);

    // And it stays that way: the polls that follow steer nothing.
    const std::size_t afterRevert = machine->callCount();
    const std::int64_t revertedAt = model.pollCounter();
    ASSERT_TRUE(runUntil([&] { return model.pollCounter() >= revertedAt + 3; }, hangGuardSeconds))
        << "the polls stopped";
    EXPECT_EQ(machine->callCount(), afterRevert);
    EXPECT_EQ(machine->writesOffTheMainThread.load(), 0) << "every fan write is made on the main thread";
}

// How often the poll comes, with quick and with slow reads, is measured in bench/SheetModelBench.cpp.
TEST(SheetModelLoop, ASlowReadStretchesThePollButNeverOverlapsAndFramesKeepRunning) {
    ModelHarness h;
    auto model = onTheSystemClock(h);
    std::atomic<int> reading{0};
    std::atomic<int> overlaps{0};
    std::atomic<int> readsBehindAWaitingReading{0};
    SheetModel* raw = model.get(); // the pointer is gone while reset() destroys the model and the read ends
    h.service->onReadTemperature = [&] {
        if (reading.fetch_add(1) != 0) {
            ++overlaps;
        }
        // A read never starts while the last reading still waits for the main thread: the beats that pass
        // meanwhile are dropped, so the poll stretches rather than queueing reads.
        if (SheetModelProbe::readingWaiting(*raw)) {
            ++readsBehindAWaitingReading;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1500)); // the slow device, not a wait
        reading.fetch_sub(1);
    };
    int framesDuringARead = 0;
    model->armLease(LeaseKind::preset, std::nullopt); // a held lease re-publishes every frame
    QObject::connect(model.get(), &SheetModel::leaseChanged, [&] {
        if (reading.load() > 0) {
            ++framesDuringARead;
        }
    });
    model->addDisplayViewer(); // a view shows the values: the frame runs
    model->start();
    // Two slow reads, beats passing during each, and a frame while one was under way.
    EXPECT_TRUE(
        runUntil([&] { return model->pollCounter() >= 2 && framesDuringARead >= 1; }, hangGuardSeconds))
        << model->pollCounter() << " polls, " << framesDuringARead
        << " frames during a read: the display frame is held up by a slow read";
    EXPECT_EQ(overlaps.load(), 0);
    EXPECT_EQ(readsBehindAWaitingReading.load(), 0) << "fires during a read are dropped";
    model.reset(); // waits for the read in flight
}

// With nothing shown the model keeps no timer running on the main thread: the poll queue keeps the
// 1 s beat and the main thread only takes the readings. The beat is checked by when each one is due, not by
// the clock: each falls a whole number of seconds after the one before (one second, unless the machine was
// too busy to run a beat in time).
TEST(SheetModelLoop, PollsOnceASecondWithNoTimerRunningOnTheMainThread) {
    ModelHarness h;
    auto model = onTheSystemClock(h);
    model->start();
    std::vector<SerialQueue::TimePoint> dues;
    while (dues.size() < 3) {
        std::optional<SerialQueue::TimePoint> due;
        ASSERT_TRUE(runUntil(
            [&] {
                due = SheetModelProbe::nextPollBeat(*model);
                return due && (dues.empty() || *due != dues.back());
            },
            hangGuardSeconds))
            << "the beat never came";
        dues.push_back(*due);
    }
    const auto interval = std::chrono::milliseconds(SheetModel::pollIntervalMs);
    for (std::size_t i = 1; i < dues.size(); ++i) {
        const auto apart = dues[i] - dues[i - 1];
        EXPECT_GT(apart.count(), 0);
        EXPECT_EQ(apart % interval, SerialQueue::TimePoint::duration::zero())
            << std::chrono::duration<double>(apart).count() << " s apart";
    }
    ASSERT_TRUE(runUntil([&] { return model->pollCounter() >= 3; }, hangGuardSeconds)) << "no poll was read";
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
    ASSERT_TRUE(runUntil([&] { return model->pollCounter() >= 1; }, hangGuardSeconds));

    // From here the main thread takes nothing: the next beat leaves a reading, and three more pass (each
    // beat, run, posts the next one: once the next is three beats on, three have passed).
    const auto guard = std::chrono::seconds(static_cast<int>(hangGuardSeconds));
    ASSERT_TRUE(test::waitUntil([&] { return SheetModelProbe::readingWaiting(*model); }, guard))
        << "the beat never read";
    const int readsBefore = reads.load();
    const std::int64_t polled = model->pollCounter();
    std::optional<SerialQueue::TimePoint> due;
    ASSERT_TRUE(
        test::waitUntil([&] { return (due = SheetModelProbe::nextPollBeat(*model)).has_value(); }, guard));
    const auto threeOn = *due + 3 * std::chrono::milliseconds(SheetModel::pollIntervalMs);
    ASSERT_TRUE(test::waitUntil(
        [&] {
            const auto next = SheetModelProbe::nextPollBeat(*model);
            return next && *next >= threeOn;
        },
        guard))
        << "the beats stopped";
    EXPECT_EQ(reads.load(), readsBefore) << "beats read nothing while a reading waits";
    EXPECT_TRUE(SheetModelProbe::pollInFlight(*model));

    QCoreApplication::processEvents();
    EXPECT_EQ(model->pollCounter(), polled + 1) << "one reading was waiting, not one per beat";
    EXPECT_TRUE(runUntil([&] { return model->pollCounter() >= polled + 2; }, hangGuardSeconds))
        << "the rhythm goes on";
    EXPECT_EQ(SheetModelProbe::pendingPollBeats(*model), 1u);
}

} // namespace norlo
