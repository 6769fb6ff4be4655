// The control tick, the display frame and the poll hand-over, driven step by step.
#include <algorithm>
#include <cmath>
#include <filesystem>

#include <QCoreApplication>
#include <QTimer>
#include <gtest/gtest.h>

#include "tests/Norlo/AppCore/Model/ModelHarness.h"

namespace norlo {

using test::FakeFanService;
using test::FanCall;
using test::ModelHarness;
using test::snapshot;
using Mode = SheetModel::Mode;

namespace {

// The fourth field is fixed at true, so a test varies only the name, the key and the temperature.
SensorReading reading(const std::string& name, const std::string& key, double temp) {
    return SensorReading{name, key, temp, true};
}

// Ticks with a steady 60 °C and both fans turning.
void ticks(SheetModel& model, int count, double temp = 60) {
    // Each pass runs one control tick directly on the caller's thread, without the timer or the
    // poll queue, so the poll counter rises by exactly `count`. The harness clock is not moved
    // here: a test that needs time to pass advances h.clock itself.
    for (int i = 0; i < count; ++i) {
        // The same temperature goes in twice, as the snapshot's own value and as the reading of
        // TC0D, so code that looks at either sees one consistent picture.
        SheetModelProbe::tick(model,
                              snapshot(temp, {2000, 2000}, {reading("CPU die average", "TC0D", temp)}));
    }
}

} // namespace

// The counter is raised before the cadences are checked, so the first tick already counts as 1.
// Integer division gives the expected totals: at i = 5 the feed has published 5 / 2 = 2 times (on
// counts 2 and 4) and availability 5 / 5 = 1 time.
TEST(SheetModelTick, CountsFirstThenRunsTheTwoFiveAndThreeHundredCadences) {
    ModelHarness h;
    auto model = h.make();
    int feeds = 0;
    int availability = 0;
    QObject::connect(&model->sensorsFeed(), &SensorsFeed::readingsChanged, [&] { ++feeds; });
    QObject::connect(model.get(), &SheetModel::controlAvailabilityChanged, [&] { ++availability; });
    for (int i = 1; i <= 10; ++i) {
        // A different temperature every tick, so the feed has something to publish when it looks.
        SheetModelProbe::tick(*model,
                              snapshot(60 + i, {2000, 2000}, {reading("CPU die average", "TC0D", 60 + i)}));
        EXPECT_EQ(model->pollCounter(), i);
        EXPECT_EQ(feeds, i / 2) << "the feed looks on even counts only";
        EXPECT_EQ(availability, i / 5) << "availability every fifth tick";
    }

    // The history file: written at 300 (in the background), not at 299.
    const auto file = std::filesystem::path(h.folder.path().toStdString()) / "Norlo" / "history.bin";
    // Ten ticks ran in the loop above, so 289 more bring the counter to 299, and the single tick
    // after them reaches 300.
    ticks(*model, 289);
    // Saving happens on a queue of its own. Without draining it first, a missing file could simply
    // mean that the write had not finished yet.
    SheetModelProbe::drainHistoryQueue(*model);
    EXPECT_FALSE(std::filesystem::exists(file));
    ticks(*model, 1);
    SheetModelProbe::drainHistoryQueue(*model);
    EXPECT_TRUE(std::filesystem::exists(file));
    // With the file gone, a save on tick 301 would show up as a new file; otherwise the one from
    // tick 300 would hide the difference.
    std::filesystem::remove(file);
    ticks(*model, 1);
    SheetModelProbe::drainHistoryQueue(*model);
    EXPECT_FALSE(std::filesystem::exists(file)) << "301 saves nothing";
}

// The refusal is set before any tick, so four ticks leave the counter at 4 and the fifth triggers
// the availability check. On real hardware that check clears the refusal; on a simulated service
// it stays.
TEST(SheetModelTick, AvailabilityCheckClearsARefusalOnRealHardwareOnly) {
    for (bool simulated : {false, true}) {
        ModelHarness h;
        h.service->simulated = simulated;
        auto model = h.make();
        model->setControlDenied(true);
        ticks(*model, 4);
        EXPECT_TRUE(model->controlDenied());
        ticks(*model, 1);
        EXPECT_EQ(model->controlDenied(), simulated) << "counter 5";
        if (!simulated) {
            EXPECT_EQ(model->controlAvailability(), ControlAvailability::available);
        }
    }
    ModelHarness h;
    // The cadence is reached here as well, but a service that reports it cannot control gives the
    // check no ground for clearing the refusal.
    h.service->controllable = false;
    auto model = h.make();
    model->setControlDenied(true);
    ticks(*model, 5);
    EXPECT_TRUE(model->controlDenied()) << "a service that cannot control keeps the refusal";
    EXPECT_EQ(model->controlAvailability(), ControlAvailability::refused);
}

TEST(SheetModelTick, SafetyRevertLimitsFollowTheCutoffSetting) {
    struct Case {
        bool cutoff;
        double temp;
        std::optional<Mode> applied;
        bool reverts;
    };
    // The limit is 95 °C with the cutoff on and 98 °C with it off, and reaching it is enough: 95.0
    // reverts, 94.9 does not. With nothing applied, or with automatic applied, even 120 °C reverts
    // nothing, since the system already has the fans. A NaN temperature does not count as hot.
    const Case cases[] = {
        {true, 95.0, Mode::sensor, true},   {true, 94.9, Mode::sensor, false},
        {false, 97.9, Mode::sensor, false}, {false, 98.0, Mode::constant, true},
        {true, 120, std::nullopt, false},   {true, 120, Mode::automatic, false},
        {true, NAN, Mode::sensor, false},
    };
    for (const auto& c : cases) {
        ModelHarness h;
        h.settings->setSafetyCutoff(c.cutoff);
        auto model = h.make();
        // An empty `applied` skips both calls, which leaves the model in the state where no mode
        // has been applied at all. That is a different case from automatic having been applied.
        if (c.applied) {
            model->setMode(*c.applied);
            model->apply();
        }
        // apply() has already written to the fans. Clearing the record afterwards means that the
        // calls compared below come from the tick alone.
        h.service->clearRecord();
        SheetModelProbe::tick(*model, snapshot(c.temp, {2000, 2000}));
        EXPECT_EQ(model->revertBannerVisible(), c.reverts) << c.temp;
        if (c.reverts) {
            EXPECT_EQ(h.service->calls(), (std::vector<FanCall>{test::toAuto(0), test::toAuto(1)}));
            EXPECT_EQ(model->fanModes(), (std::vector<Mode>{Mode::automatic, Mode::automatic}));
            EXPECT_EQ(model->mode(), Mode::automatic);
            EXPECT_EQ(model->appliedMode(), Mode::automatic);
            // This is the limit that was in force, not the temperature measured: the banner test
            // ticks at 98.5 °C and its text still says 95 °C.
            EXPECT_EQ(model->revertTemp(), c.cutoff ? 95 : 98);
            // mode() and appliedMode() already read automatic at this point, so the mode that was
            // interrupted has to be kept separately.
            EXPECT_EQ(model->revertedMode(), c.applied);
            EXPECT_EQ(model->revertDate(), h.clock.nowValue);
            EXPECT_EQ(model->revertedConfigName(), "Balanced") << "the selected built-in preset";
            // Once reverted, nothing is applied any more: the next hot tick does nothing.
            h.service->clearRecord();
            SheetModelProbe::tick(*model, snapshot(c.temp, {2000, 2000}));
            EXPECT_TRUE(h.service->calls().empty());
        }
    }
}

TEST(SheetModelTick, RevertNamesTheConfigurationItDisabledAndEndsALeaseFirst) {
    ModelHarness h;
    auto model = h.make();
    model->setFan(0, 0.4, false); // constant, no preset
    model->armLease(LeaseKind::boost, 60);
    h.service->clearRecord();
    SheetModelProbe::tick(*model, snapshot(99, {6000, 6000}));
    EXPECT_FALSE(model->lease()) << "ended without restoring";
    // Restoring the lease would have written fan targets before the hand-back. Two Auto calls and
    // nothing else show that the lease was dropped first, without that step.
    EXPECT_EQ(h.service->calls(), (std::vector<FanCall>{test::toAuto(0), test::toAuto(1)}));
    EXPECT_EQ(model->revertedConfigName(), "Constant RPM");

    ModelHarness curve;
    auto edited = curve.make();
    // Moving a point detaches the curve from its preset, so there is no preset name to report. The
    // name then comes from the mode: "custom curve" here, "Constant RPM" for the constant mode
    // above.
    edited->movePoint(1, 50, 2000);
    edited->setGlobalMode(Mode::sensor);
    SheetModelProbe::tick(*edited, snapshot(99, {2000, 2000}));
    EXPECT_EQ(edited->revertedConfigName(), "custom curve");

    // Hand-back failures are ignored: the revert completes.
    ModelHarness failing;
    auto refused = failing.make();
    refused->setGlobalMode(Mode::constant);
    // Installed after setGlobalMode, so the constant speeds are applied normally and only the
    // calls made by the revert are refused.
    failing.service->failWith = [](const FanCall&) { return FanControlError::permissionDenied(); };
    SheetModelProbe::tick(*refused, snapshot(99, {2000, 2000}));
    EXPECT_TRUE(refused->revertBannerVisible());
    EXPECT_EQ(refused->appliedMode(), Mode::automatic);

    ModelHarness demo;
    auto simulated = demo.make();
    // No tick and no earlier apply() is needed: the simulation raises the banner itself, gives
    // sensor as the reverted mode and leaves 98 as the temperature target.
    simulated->simulateCritical();
    EXPECT_TRUE(simulated->revertBannerVisible());
    EXPECT_EQ(simulated->revertedMode(), Mode::sensor);
    EXPECT_EQ(simulated->tempTarget(), 98);
}

TEST(SheetModelTick, SafetyRunsBeforeTheWakeReassert) {
    ModelHarness h;
    auto model = h.make();
    model->setGlobalMode(Mode::constant);
    // A pending wake makes the re-assert due in the same tick as the revert, which is the only
    // situation where their order can be seen.
    model->setFansWaking(true);
    h.service->clearRecord();
    // 97 °C lies between the two safety limits, so this revert depends on the cutoff being on by
    // default (95 °C); with it off, the limit of 98 °C would not be reached.
    SheetModelProbe::tick(*model, snapshot(97, {2000, 2000}));
    // The revert set every fan to Auto before the re-assert looked: no constant target was written again,
    // and with no fan under command the waking state cleared.
    EXPECT_EQ(h.service->calls(), (std::vector<FanCall>{test::toAuto(0), test::toAuto(1)}));
    EXPECT_FALSE(model->fansWaking());
}

TEST(SheetModelTick, ALeaseStopsTheTickBeforeSteering) {
    ModelHarness h;
    // With smoothing off a hot reading reaches the fans on the first tick, so an empty record
    // means that steering was skipped rather than merely delayed.
    h.settings->setRampSmoothing(RampSmoothing::off);
    auto model = h.make();
    model->setGlobalMode(Mode::sensor);
    model->armLease(LeaseKind::boost, 60);
    h.service->clearRecord();
    ticks(*model, 3, 90);
    EXPECT_TRUE(h.service->calls().empty()) << "boosted fans are not steered even when it gets hot";
    // Passing false ends the lease without restoring speeds, so the calls found afterwards come
    // from the steering of the next tick.
    model->endLease(false);
    ticks(*model, 1, 90);
    EXPECT_FALSE(h.service->calls().empty());
}

TEST(SheetModelTick, SteeringWritesSensorModeFansThroughSmoothingGateAndHandOff) {
    ModelHarness h;
    h.settings->setRampSmoothing(RampSmoothing::off);
    auto model = h.make();
    // A curve that dips below the fans' 1200 RPM minimum at low temperatures.
    model->setCurve(FanCurve({{30, 600}, {100, 6200}}, model->grid()));
    // Only fan 0 is put under sensor control. The exact call lists below therefore also prove that
    // steering leaves fan 1 alone, because a call for index 1 would make them differ.
    model->setMode(Mode::sensor);
    model->apply(std::vector<int>{0}); // fan 0 steered, fan 1 left in Auto
    h.service->clearRecord();
    ticks(*model, 1, 80);
    // Off smoothing: the average of one sample, straight from the curve; a jump past the urgent step.
    EXPECT_EQ(h.service->calls(), (std::vector<FanCall>{test::target(0, model->curve().rpm(80))}));
    h.clock.advance(1);
    ticks(*model, 1, 80);
    EXPECT_EQ(h.service->calls().size(), 1u) << "a steady temperature writes nothing more";

    // Below the minimum the fan is handed back once, then left alone.
    h.service->clearRecord();
    h.clock.advance(10);
    ticks(*model, 6, 20);
    EXPECT_EQ(h.service->calls(), (std::vector<FanCall>{test::toAuto(0)}));
    EXPECT_TRUE(model->isHandedBack(0));
    // Handing back does not change who is responsible for the fan: it still counts as steered by
    // the curve while the system runs it.
    EXPECT_EQ(model->speedSource(0), SheetModel::SpeedSource::steered);
}

TEST(SheetModelTick, CustomRulesOverrideTheCurveAndBurstsOnlyRaiseIt) {
    ModelHarness h;
    auto model = h.make();
    CustomPreset custom;
    custom.id = *Uuid::parse("00000000-0000-4000-8000-000000000001");
    custom.name = "Rules";
    custom.curve = std::vector<CurvePoint>{{30, 3000}, {100, 3000}};
    custom.rules = {PresetRule{"CPU die average", RuleOp::above, 50, 2500, RuleJoin::and_}};
    model->applyCustomPreset(custom);
    SheetModelProbe::tick(*model, snapshot(60, {2000, 2000}, {reading("CPU die average", "TC0D", 60)}));
    // The rule replaces the curve instead of competing with it: 60 is above 50, so the target is
    // the rule's 2500, although the curve asks for the higher 3000.
    EXPECT_EQ(SheetModelProbe::sensorTarget(*model, 60), 2500);

    // Applying the preset starts the burst at once, and the target is the larger of rule and
    // burst: max(2500, 4000) = 4000, but max(2500, 2000) = 2500. Once the 30 s are over the rule's
    // speed is back.
    for (const auto& [burst, expected] : std::vector<std::pair<double, double>>{{4000, 4000}, {2000, 2500}}) {
        custom.timed = {TimedRule{*Uuid::parse("00000000-0000-4000-8000-000000000002"), 10, 30, burst}};
        model->applyCustomPreset(custom);
        EXPECT_EQ(SheetModelProbe::sensorTarget(*model, 60), expected) << burst;
        h.clock.advance(40); // past the 30 s burst
        EXPECT_EQ(SheetModelProbe::sensorTarget(*model, 60), 2500);
    }
    // No rule holds: the own curve decides; nothing negative or NaN comes out.
    model->setSensorsList({});
    // The rule looks its sensor up by name in the current list. With the list empty it cannot
    // hold, even though 60 is passed in as the temperature.
    EXPECT_EQ(SheetModelProbe::sensorTarget(*model, 60), 3000);
    custom.curve = std::vector<CurvePoint>{{30, -100}, {100, -100}};
    // Applying a preset restarts its bursts, so a timed rule left in place would lift the target
    // to 2000 and hide the floor of 0 that is checked here.
    custom.timed.clear();
    model->applyCustomPreset(custom);
    EXPECT_EQ(SheetModelProbe::sensorTarget(*model, 60), 0);
}

TEST(SheetModelTick, ChangingTheSmoothingStartsAFreshAverageAndForgetsTheGates) {
    ModelHarness h;
    auto model = h.make();
    model->setGlobalMode(Mode::sensor);
    ticks(*model, 2, 70);
    ASSERT_FALSE(SheetModelProbe::gates(*model).empty());
    EXPECT_EQ(SheetModelProbe::steerAverage(*model).window, 10);
    h.settings->setRampSmoothing(RampSmoothing::heavy);
    h.service->clearRecord();
    h.clock.advance(1);
    // The temperature is the same as before the change. A remembered gate would see a steady
    // target and write nothing, as in the steering test above, so the two calls show that the
    // gates were dropped.
    ticks(*model, 1, 70);
    EXPECT_EQ(SheetModelProbe::steerSmoothing(*model), RampSmoothing::heavy);
    EXPECT_EQ(SheetModelProbe::steerAverage(*model).window, 20);
    EXPECT_EQ(SheetModelProbe::steerAverage(*model).value(), 70) << "one sample in the fresh average";
    EXPECT_EQ(h.service->calls().size(), 2u) << "each sensor-mode fan may be written at once";
}

TEST(SheetModelTick, FeedsSparklinesHistoryTotalsAndTheSpinUpWatch) {
    ModelHarness h;
    auto model = h.make();
    const auto before = model->history().totalSamples;
    const std::vector<SensorReading> sensors = {
        reading("CPU die average", "TC0D", 60), reading("CPU die average", "TC0D", 61),
        reading("GPU die", "TG0D", 51), reading("GPU cluster 1", "Tg01", 55)};
    SheetModelProbe::tick(*model, snapshot(60, {2000, 3000}, sensors));
    EXPECT_EQ(model->sensorsList(), sensors);
    EXPECT_EQ(model->sensorSparks().at("TC0D"), (std::vector<double>{60, 61})) << "both readings of a key";
    EXPECT_EQ(model->history().totalSamples, before + 1);
    // The larger of TG0D at 51 and Tg01 at 55. The speed below is the mean of both fans, (2000 +
    // 3000) / 2 = 2500, and the watts are an estimate from the temperature: (60 - 62) * 0.42 + 18
    // = 17.16.
    EXPECT_EQ(model->history().gpu.back(), 55) << "the hottest GPU reading";
    EXPECT_EQ(model->history().rpm.back(), 2500);
    EXPECT_DOUBLE_EQ(model->history().watts.back(), (60 - 62) * 0.42 + 18);
    EXPECT_EQ(model->history().lastSampleAt, h.clock.nowValue);
    EXPECT_EQ(model->totals().seconds, 1);
    EXPECT_GT(model->totals().revolutions, 0);
    EXPECT_EQ(model->lastRawRPMs(), (std::vector<double>{2000, 3000}));

    // Together with the two readings of the first tick this makes 22 values for the key. The
    // sparkline keeps only the newest sparkLength of them, so the oldest fall out and the last one
    // is 19.
    for (int i = 0; i < 20; ++i) {
        SheetModelProbe::tick(*model, snapshot(40, {2000, 3000}, {reading("CPU die average", "TC0D", i)}));
    }
    EXPECT_EQ(model->sensorSparks().at("TC0D").size(), SheetModel::sparkLength);
    EXPECT_EQ(model->sensorSparks().at("TC0D").back(), 19);
    // Without a GPU reading the chart still gets a value, worked out from the CPU temperature,
    // rather than a gap or the 55 recorded earlier.
    EXPECT_EQ(model->history().gpu.back(), 36) << "no GPU sensor at 40 °C";

    // A fan commanded from a standstill is watched until a poll sees it turn.
    model->commandFan(1, 2000);
    EXPECT_FALSE(model->isSpinningUp(1)) << "its last reading was 3000: it turns";
    SheetModelProbe::tick(*model, snapshot(40, {2000, 0}));
    model->commandFan(1, 2000);
    // The watch starts only if the last poll saw the fan standing still, which is why a tick with
    // 0 RPM comes before this second command. It ends between the next two readings: 250 RPM is
    // not yet turning, 300 RPM is.
    EXPECT_TRUE(model->isSpinningUp(1));
    SheetModelProbe::tick(*model, snapshot(40, {2000, 250}));
    EXPECT_TRUE(model->isSpinningUp(1));
    SheetModelProbe::tick(*model, snapshot(40, {2000, 300}));
    EXPECT_FALSE(model->isSpinningUp(1));
}

TEST(SheetModelTick, AverageSpeedKeepsItsValueWhenNoFanResponds) {
    ModelHarness h;
    auto model = h.make();
    model->setGlobalMode(Mode::constant);
    SheetModelProbe::setFanDisplay(*model, {0, 0}); // commanded, showing nothing
    SheetModelProbe::setSpinUp(*model, SpinUp{});   // and no longer watched for spinning up
    // Taken after the display and the watch are overwritten, so the comparison below covers the
    // tick alone.
    const double average = model->averageRpm();
    int published = 0;
    QObject::connect(model.get(), &SheetModel::averageRpmChanged, [&] { ++published; });
    SheetModelProbe::tick(*model, snapshot(60, {0, 0}));
    EXPECT_EQ(model->averageRpm(), average);
    EXPECT_EQ(published, 0);
    // The history records what was measured, 0 RPM, while the published average holds its old
    // value; the two are meant to differ here.
    EXPECT_EQ(model->history().rpm.back(), 0);
}

TEST(SheetModelTick, DebouncedSpeedsFeedTheAverageAndAMissingTemperatureKeepsTheLastOne) {
    auto fake = std::make_shared<FakeFanService>();
    // Filled in before make(), because the model takes its starting temperature and fan readings
    // from the service. These are the values that the first tick, which has no temperature, must
    // leave standing.
    fake->temperature = 55;
    fake->rpms = {{0, 2000}, {1, 2000}};
    ModelHarness h(fake);
    auto model = h.make();
    // The new speeds are 20 and 10 RPM away from the stored 2000, so both are ignored as jitter.
    // The 2400 of the next tick is 400 away and is taken over without delay.
    SheetModelProbe::tick(*model, snapshot(std::nullopt, {2020, 2010}));
    EXPECT_EQ(model->tempTarget(), 55);
    EXPECT_EQ(model->fanReadTargets(), (std::vector<double>{2000, 2000})) << "inside the 40 RPM deadband";
    SheetModelProbe::tick(*model, snapshot(57, {2400, 2400}));
    EXPECT_EQ(model->fanReadTargets(), (std::vector<double>{2400, 2400})) << "a jump shows at once";
    EXPECT_EQ(model->averageRpm(), 2400);
    EXPECT_EQ(model->tempTarget(), 57);
}

// --- display frame ---

TEST(SheetModelFrame, SpringsPublishOncePerMovingFrameAndNeverWhenIdle) {
    auto fake = std::make_shared<FakeFanService>();
    fake->temperature = 50;
    fake->rpms = {{0, 2000}, {1, 2000}};
    ModelHarness h(fake);
    auto model = h.make();
    int published = 0;
    QObject::connect(model.get(), &SheetModel::displayChanged, [&] { ++published; });
    SheetModelProbe::frame(*model);
    EXPECT_EQ(published, 0) << "nothing moved";
    SheetModelProbe::tick(*model, snapshot(70, {3000, 3000}));
    SheetModelProbe::frame(*model);
    // The temperature, the automatic speed and both fan displays all moved in this frame, yet they
    // share one signal.
    EXPECT_EQ(published, 1);
    EXPECT_GT(model->displayTemp(), 50);
    EXPECT_LT(model->displayTemp(), 70);
    for (int i = 0; i < 200; ++i) {
        SheetModelProbe::frame(*model);
    }
    // An exact comparison: the springs must land on their target instead of creeping towards it,
    // or the model would never become idle and would publish on every frame.
    EXPECT_EQ(model->displayTemp(), 70);
    EXPECT_EQ(model->autoRpm(), 3000);
    EXPECT_EQ(model->fanDisplayRpms(), (std::vector<double>{3000, 3000}));
    const int settled = published;
    SheetModelProbe::frame(*model);
    EXPECT_EQ(published, settled);
}

TEST(SheetModelFrame, TimedLeaseCountsDownOnlyWhileNoFanSpinsUp) {
    ModelHarness h;
    auto model = h.make();
    model->setGlobalMode(Mode::constant);
    // One second lasts ten frames, as each frame takes off 0.1 s. The 20 frames run under the
    // watch would have used it up twice over if the countdown did not pause.
    model->armLease(LeaseKind::speed, 1.0);
    SpinUp watch;
    watch.expect(0, 0.0, h.clock.uptimeValue);
    SheetModelProbe::setSpinUp(*model, watch);
    for (int i = 0; i < 20; ++i) {
        SheetModelProbe::frame(*model);
    }
    EXPECT_EQ(model->lease()->remaining, 1.0) << "paused while a fan spins up";
    SheetModelProbe::setSpinUp(*model, SpinUp{});
    h.service->clearRecord();
    for (int i = 0; i < 9; ++i) {
        SheetModelProbe::frame(*model);
    }
    ASSERT_TRUE(model->lease());
    // Nine frames leave 0.1 of the second. The tolerance is needed because 0.1 has no exact binary
    // form, so repeated subtraction drifts slightly.
    EXPECT_NEAR(model->leaseFraction(), 0.1, 1e-9);
    SheetModelProbe::frame(*model);
    EXPECT_FALSE(model->lease()) << "ended with restoring at 0";
    // Restoring puts the configuration underneath back in force: the constant mode applied before
    // the lease, at the 3700 RPM the pane holds when no test has changed it.
    EXPECT_EQ(h.service->calls(), (std::vector<FanCall>{test::target(0, 3700), test::target(1, 3700)}));
}

TEST(SheetModelFrame, AHeldLeaseRepublishesEveryFrameAndNeverEnds) {
    ModelHarness h;
    auto model = h.make();
    // No duration means nothing to count down, so no frame can bring this lease to its end;
    // leaseChanged is still sent once per frame.
    model->armLease(LeaseKind::preset, std::nullopt);
    int published = 0;
    QObject::connect(model.get(), &SheetModel::leaseChanged, [&] { ++published; });
    for (int i = 0; i < 50; ++i) {
        SheetModelProbe::frame(*model);
    }
    EXPECT_EQ(published, 50);
    EXPECT_TRUE(model->leaseIsHeld());
}

// --- poll hand-over ---

// Each poll first says the application is alive (to a helper that holds fans for it), then reads.
TEST(SheetModelPoll, AFanThatDoesNotAnswerKeepsItsLastDebouncedReading) {
    auto fake = std::make_shared<FakeFanService>();
    fake->rpms = {{0, 2000}, {1, 2500}};
    ModelHarness h(fake);
    auto model = h.make();
    // Removed only after make(), so the model already holds 2500 for fan 1 and can fall back on it
    // when the fan stops answering.
    fake->rpms.erase(1);
    fake->clearRecord();
    model->refreshOnce();
    EXPECT_EQ(model->lastRawRPMs(), (std::vector<double>{2000, 2500}));
    // The heartbeat comes before the first read. Fan 0 is read twice: once as the primary fan,
    // then again in the pass over all fans.
    EXPECT_EQ(fake->log(), (std::vector<std::string>{"fans", "heartbeat", "readTemperature", "readRPM 0",
                                                     "readRPM 0", "readRPM 1", "sensors", "fans"}));
    // The last argument is the list of previous readings. It is empty here, so the silent fan has
    // nothing to fall back on.
    const auto s = SheetModel::readSnapshot(*fake, 0, fake->fans(), {});
    EXPECT_EQ(s.fanRPMs, (std::vector<double>{2000, 0})) << "no earlier reading: 0";
}

// A speed no fan can turn at is no reading: the fan keeps its last one, and nothing downstream (the chart,
// the mean, the status) ever sees it.
TEST(SheetModelPoll, ASpeedNoFanCanTurnAtIsNoReading) {
    auto fake = std::make_shared<FakeFanService>(); // both fans 1,200…6,200 RPM
    struct Case {
        double reading;
        double kept;
    } cases[] = {{-5000, 2100},
                 {9223372036854775807.0, 2100},
                 {12401, 2100},
                 {NAN, 2100},
                 {INFINITY, 2100},
                 {12400, 12400},
                 {0, 0}};
    // The ceiling is twice the fan's maximum and is itself still accepted: 2 * 6200 = 12400
    // passes, 12401 does not. Zero is a genuine reading, a fan at rest, and must not be replaced
    // by the earlier 2100.
    for (const auto& c : cases) {
        fake->rpms = {{0, c.reading}, {1, c.reading}};
        const auto s = SheetModel::readSnapshot(*fake, 0, fake->fans(), {2100, 2100});
        EXPECT_EQ(s.fanRPMs, (std::vector<double>{c.kept, c.kept})) << c.reading;
        // The primary speed has no fallback: a rejected reading leaves it empty, while the per-fan
        // list repeats the previous value.
        EXPECT_EQ(s.primaryRPM, c.kept == c.reading ? std::optional<double>(c.reading) : std::nullopt)
            << c.reading;
    }
}

TEST(SheetModelPoll, PollHandsItsReadToTheMainThreadAndDropsFiresWhileInFlight) {
    ModelHarness h;
    auto model = h.make();
    SheetModelProbe::beginPoll(*model);
    EXPECT_TRUE(SheetModelProbe::pollInFlight(*model));
    SheetModelProbe::beginPoll(*model); // dropped
    // Waits until the read is done on the poll queue. Its result is by then only posted to the
    // event loop, so the counter stays at 0 until events are processed.
    SheetModelProbe::drainPollQueue(*model);
    EXPECT_EQ(model->pollCounter(), 0) << "the tick runs on the main thread, later";
    QCoreApplication::processEvents();
    // A second accepted poll would have posted a second tick and made this 2.
    EXPECT_EQ(model->pollCounter(), 1) << "one read, one tick";
    EXPECT_FALSE(SheetModelProbe::pollInFlight(*model));

    // refreshOnce neither checks nor clears the flag.
    SheetModelProbe::setPollInFlight(*model, true);
    model->refreshOnce();
    EXPECT_EQ(model->pollCounter(), 2);
    EXPECT_TRUE(SheetModelProbe::pollInFlight(*model));
}

// The read finishes as the model goes (its queue runs what was posted before it joins) and hands its
// reading over to the main thread; that hand-over reaches nothing: the model's service hears no more.
TEST(SheetModelPoll, AReadThatOutlivesTheModelFindsNoModel) {
    ModelHarness h;
    auto model = h.make();
    h.service->clearRecord();
    SheetModelProbe::beginPoll(*model);
    model.reset(); // joins the poll thread; the hand-over is still queued
    // Copied before the record is cleared, to prove that a read really took place; otherwise the
    // empty log at the end would show nothing.
    const auto read = h.service->log();
    EXPECT_NE(std::find(read.begin(), read.end(), "readTemperature"), read.end()) << "the read never ran";
    h.service->clearRecord();
    // Delivers the queued hand-over now that the model is gone. The harness keeps the service
    // alive, so a late call would land in its log.
    QCoreApplication::processEvents();
    EXPECT_EQ(h.service->log(), std::vector<std::string>{}) << "a hand-over reached the released model";
}

TEST(SheetModelPoll, RecheckControlActsOnRealHardwareOnly) {
    ModelHarness h;
    auto model = h.make();
    model->setGlobalMode(Mode::constant);
    model->setControlDenied(true);
    h.service->clearRecord();
    model->recheckControl();
    EXPECT_FALSE(model->controlDenied());
    // One call per fan: the constant speed is written again, because the earlier refusal may have
    // kept it from the hardware.
    EXPECT_EQ(h.service->calls().size(), 2u) << "the configuration is applied again";

    ModelHarness sim;
    sim.service->simulated = true;
    auto simulated = sim.make();
    simulated->setGlobalMode(Mode::constant);
    simulated->setControlDenied(true);
    sim.service->clearRecord();
    int published = 0;
    QObject::connect(simulated.get(), &SheetModel::changed, [&] { ++published; });
    simulated->recheckControl();
    EXPECT_EQ(published, 0);
    EXPECT_TRUE(sim.service->calls().empty());

    // The helper-installed notification reaches it, queued.
    model->start();
    model->setControlDenied(true);
    emit h.events.norloHelperInstalled();
    // Still refused right after the emit, since the connection is queued and the model reacts only
    // when the event loop runs.
    EXPECT_TRUE(model->controlDenied());
    QCoreApplication::processEvents();
    EXPECT_FALSE(model->controlDenied());
}

TEST(SheetModelPoll, StartArmsTheFrameTimerAndOnePollBeatOnce) {
    ModelHarness h;
    auto model = h.make();
    // Building the model schedules nothing; polling begins with start().
    EXPECT_EQ(SheetModelProbe::pendingPollBeats(*model), 0u);
    model->start();
    QTimer* frame = SheetModelProbe::frameTimer(*model);
    ASSERT_TRUE(frame);
    // 100 ms, matching the 0.1 s that each frame takes off a timed lease.
    EXPECT_EQ(frame->interval(), 100);
    model->start();
    EXPECT_EQ(SheetModelProbe::frameTimer(*model), frame);
    // The frame's timer and the watch for a lost SMC: the poll queue keeps the poll's beat.
    EXPECT_EQ(model->findChildren<QTimer*>().size(), 2);
    // start() has run twice by now, so a single waiting beat shows that the second call did not
    // add another chain of polls.
    EXPECT_EQ(SheetModelProbe::pendingPollBeats(*model), 1u) << "one beat waits on the poll queue";
    // The first poll starts with start() itself and not one beat later. No events are processed in
    // this test, so its hand-over has not yet cleared the flag.
    EXPECT_TRUE(SheetModelProbe::pollInFlight(*model)) << "the first poll began";
}

} // namespace norlo
