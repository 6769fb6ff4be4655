// The fan command path: gates, ramp springs, hand-off, waking and refused writes, control availability.
#include <cmath>
#include <limits>
#include <set>

#include <gtest/gtest.h>

#include "tests/Norlo/AppCore/Model/ModelHarness.h"

namespace norlo {

using test::FakeFanService;
using test::FanCall;
using test::ModelHarness;
using Mode = SheetModel::Mode;

namespace {

// Keeps the order of the record and includes hand-backs. The fake records a call before it asks
// failWith, so writes that were refused are counted here too.
std::vector<FanCall> writesTo(const FakeFanService& fake, int fanIndex) {
    std::vector<FanCall> out;
    for (const auto& call : fake.calls()) {
        if (call.fanIndex == fanIndex) {
            out.push_back(call);
        }
    }
    return out;
}

} // namespace

// Walks one gate through its three limits. With light smoothing the asks are 3000 (written), 3080
// (80 away, held back), 3120 (written), 3260 (140 away but only 4 s later, held back) and 3520
// (400 away, written at once).
TEST(SheetModelCommand, SteeringGateLimitsFollowTheSmoothingSetting) {
    struct Case {
        RampSmoothing smoothing;
        double deadband, interval, urgent;
    };
    for (const Case& c : {Case{RampSmoothing::off, 60, 2, 300}, Case{RampSmoothing::light, 100, 5, 400},
                          Case{RampSmoothing::heavy, 150, 8, 500}}) {
        ModelHarness h;
        h.settings->setRampSmoothing(c.smoothing);
        auto model = h.make();
        // The tick adopts the setting (every fan is in Auto, so it steers nothing).
        SheetModelProbe::tick(*model, test::snapshot(60, {2000, 2000}));
        ASSERT_EQ(SheetModelProbe::steerSmoothing(*model), c.smoothing);
        // Start from an empty record, so that the counts below are those of the steering alone.
        h.service->clearRecord();

        auto& fake = *h.service;
        SheetModelProbe::steer(*model, 0, 3000); // a new gate lets the first write through
        // Past the interval already, so only the deadband can hold the next ask back.
        h.clock.advance(c.interval + 1);
        SheetModelProbe::steer(*model, 0, 3000 + c.deadband - 20); // inside the deadband
        h.clock.advance(1);
        // Only 1 s after the ask that was held back: this one gets through because the interval
        // runs from the last write, not from the last ask.
        SheetModelProbe::steer(*model, 0, 3000 + c.deadband + 20); // enough change after the interval
        const auto afterFirst = writesTo(fake, 0);
        ASSERT_EQ(afterFirst.size(), 2u) << toString(c.smoothing);
        EXPECT_EQ(afterFirst[1].rpm, 3000 + c.deadband + 20);
        // One second short of the interval since the second write. The next ask is well beyond the
        // deadband, so time alone stops it.
        h.clock.advance(c.interval - 1);
        SheetModelProbe::steer(*model, 0, 3000 + 2 * c.deadband + 60); // too soon for an ordinary change
        EXPECT_EQ(writesTo(fake, 0).size(), 2u) << toString(c.smoothing);
        // The distance is measured from the last speed written, not from the ask just held back,
        // and a jump of exactly the urgent limit is enough.
        SheetModelProbe::steer(*model, 0, 3000 + c.deadband + 20 + c.urgent); // an urgent jump goes at once
        EXPECT_EQ(writesTo(fake, 0).size(), 3u) << toString(c.smoothing);
    }
}

// No setting and no tick here: a new model already steers with the light limits. Each fan has its
// own gate, so fan 1 gets its first write whatever fan 0 last did.
TEST(SheetModelCommand, LightGateWorkedExample) {
    ModelHarness h;
    auto model = h.make();
    auto& fake = *h.service;
    SheetModelProbe::steer(*model, 0, 3000);
    h.clock.advance(10);
    SheetModelProbe::steer(*model, 0, 3080); // 80 away: below the 100 RPM deadband
    EXPECT_EQ(fake.calls().size(), 1u);
    SheetModelProbe::steer(*model, 1, 3000);
    h.clock.advance(3);
    // 120 away clears the 100 RPM deadband, so the interval is the only thing in the way. The same
    // ask goes through once 6 s have passed.
    SheetModelProbe::steer(*model, 1, 3120); // 3 s after the last write: interval 5 s
    EXPECT_EQ(writesTo(fake, 1).size(), 1u);
    h.clock.advance(3);
    SheetModelProbe::steer(*model, 1, 3120); // 6 s after: written
    EXPECT_EQ(writesTo(fake, 1).size(), 2u);
    // 3570 - 3120 = 450, over the urgent limit of 400, so it is written although the clock has not
    // moved since the last write.
    SheetModelProbe::steer(*model, 1, 3570); // 450 away at once: urgent
    EXPECT_EQ(writesTo(fake, 1).back(), test::target(1, 3570));
}

// The fake's fans run from 1200 to 6200, so 9000 becomes 6200 and 100 becomes 1200. Fan 7 is not
// in the service's list, so there is no range to clamp it to.
TEST(SheetModelCommand, ASpeedIsClampedToTheFansRangeAndAnUnknownFanIsWrittenAsAsked) {
    ModelHarness h;
    auto model = h.make();
    model->commandFan(0, 9000);
    model->commandFan(1, 100);
    model->commandFan(7, 9000);
    EXPECT_EQ(h.service->calls(),
              (std::vector<FanCall>{test::target(0, 6200), test::target(1, 1200), test::target(7, 9000)}));
    EXPECT_EQ(model->clampToHardware(3333, 0), 3333);
}

// Every ordered comparison with NaN is false, so a range clamp cannot be relied on to stop one.
// Each way in has to turn it away itself: the direct command, the steering, the drag and the held
// speed.
TEST(SheetModelCommand, ASpeedThatIsNotANumberNeverReachesTheFans) {
    ModelHarness h;
    auto model = h.make();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    model->commandFan(0, nan);
    SheetModelProbe::steer(*model, 0, nan);
    EXPECT_FALSE(model->setFan(0, nan, false));
    EXPECT_FALSE(model->setFan(0, std::numeric_limits<double>::infinity(), false)); // 1 ÷ a zero-width track
    EXPECT_FALSE(model->setConstRpm(nan));
    EXPECT_FALSE(model->holdSpeed(nan));
    EXPECT_EQ(model->mode(), Mode::sensor) << "a refused drag takes no control";
    // The held speed is still the one the model started with, so the refused calls left no NaN
    // behind in it.
    EXPECT_EQ(model->constRpm(), 3700);

    // A corrupt curve point makes the curve answer NaN: sensor mode hands the fan back instead.
    FanCurve corrupt = model->curve();
    // This NaN comes from the model's own data and not from a caller, so the checks on the
    // arguments above cannot catch it.
    corrupt.points[2].rpm = nan;
    model->setCurve(corrupt);
    SheetModelProbe::setTempTarget(*model, 60);
    model->setGlobalMode(Mode::sensor);
    // Looks through the whole test's record, the earlier calls included. Hand-backs are allowed;
    // only a target must carry a finite speed.
    for (const auto& call : h.service->calls()) {
        EXPECT_FALSE(call.kind == FanCall::Kind::setTarget && !std::isfinite(call.rpm));
    }
}

TEST(SheetModelCommand, AWakingSteeredWriteIsRetriedOnTheNextTick) {
    ModelHarness h;
    auto model = h.make();
    bool waking = true;
    // Captured by reference, so that clearing the flag below lets the next write land without a
    // new script.
    h.service->failWith = [&](const FanCall&) -> std::optional<FanControlError> {
        return waking ? std::optional<FanControlError>(FanControlError::waking()) : std::nullopt;
    };
    SheetModelProbe::steer(*model, 0, 3000);
    EXPECT_TRUE(model->fansWaking());
    EXPECT_FALSE(model->controlDenied());
    // A write that did not land must leave no gate entry. With 3000 on record, the retry of the
    // same speed would be 0 RPM away, inside the deadband, and would never be sent.
    EXPECT_FALSE(SheetModelProbe::gates(*model).contains(0));
    waking = false;
    SheetModelProbe::steer(*model, 0, 3000); // at once, same speed
    // Two calls: the one that failed and the retry, with the clock standing still between them.
    EXPECT_EQ(h.service->calls().size(), 2u);
    EXPECT_FALSE(model->fansWaking());
}

TEST(SheetModelCommand, ARefusedWriteTurnsIntoTheRightAvailability) {
    struct Case {
        HelperStatus helper;
        bool root;
        bool simulated;
        ControlAvailability expected;
    };
    // The error is the same in each row; only the helper's state differs, and that alone decides
    // what the user is told.
    const Case cases[] = {
        {HelperStatus::current, false, false, ControlAvailability::refused},
        {HelperStatus::notInstalled, false, false, ControlAvailability::needsHelper},
        {HelperStatus::silent, false, false, ControlAvailability::helperSilent},
        {HelperStatus::stale, false, false, ControlAvailability::helperStale},
    };
    for (const auto& c : cases) {
        ModelHarness h;
        h.helper = c.helper;
        h.root = c.root;
        h.service->simulated = c.simulated;
        auto model = h.make();
        // A pending watch is put in by hand, since an empty one after the refusal would otherwise
        // prove nothing.
        SpinUp watching;
        watching.expect(1, 0.0, h.clock.uptimeValue);
        SheetModelProbe::setSpinUp(*model, watching);
        h.service->failWith = [](const FanCall&) { return FanControlError::permissionDenied(); };
        // Steering keeps the error to itself and turns it into state, whereas commandFan throws it
        // on to its caller.
        SheetModelProbe::steer(*model, 0, 3000);
        EXPECT_TRUE(model->controlDenied());
        EXPECT_FALSE(model->spinUp().isPending()) << "a refusal empties the spin-up watch";
        EXPECT_EQ(model->controlAvailability(), c.expected) << toString(c.helper);

        // The next write that lands clears the refusal and evaluates afresh.
        h.service->failWith = nullptr;
        h.clock.advance(10);
        SheetModelProbe::steer(*model, 0, 4000);
        EXPECT_FALSE(model->controlDenied());
        // Only a current helper is expected to bring control back in full. For the other states
        // the test asks just that the denial is gone.
        if (c.helper == HelperStatus::current) {
            EXPECT_EQ(model->controlAvailability(), ControlAvailability::available);
        }
    }
}

// Root is enough with no helper installed. A pinned availability then has to outlast both things
// that would change it: an operation on a service that refuses every write, and an explicit
// evaluation.
TEST(SheetModelCommand, RootNeedsNoHelperAndAPinnedAvailabilityWinsEverything) {
    ModelHarness h;
    h.helper = HelperStatus::notInstalled;
    h.root = true;
    auto model = h.make();
    model->refreshControlAvailability();
    EXPECT_EQ(model->controlAvailability(), ControlAvailability::available);

    model->setPinnedAvailability(ControlAvailability::needsHelper);
    h.service->failWith = [](const FanCall&) { return FanControlError::smcError("bus"); };
    model->returnToAuto();
    EXPECT_EQ(model->controlAvailability(), ControlAvailability::needsHelper);
    model->refreshControlAvailability();
    EXPECT_EQ(model->controlAvailability(), ControlAvailability::needsHelper);
}

TEST(SheetModelCommand, ADriverThatKeepsTheFansReadsAsRefusedWhateverTheHelper) {
    ModelHarness h;
    h.helper = HelperStatus::current;
    h.service->unavailableReason = "The kernel\xE2\x80\x99s SMC driver keeps the fans to itself.";
    auto model = h.make();
    model->refreshControlAvailability();
    EXPECT_EQ(model->controlAvailability(), ControlAvailability::refused);
    // Root replaces the helper but not the driver's consent: the service's reason is still
    // decisive.
    h.root = true;
    model->refreshControlAvailability();
    EXPECT_EQ(model->controlAvailability(), ControlAvailability::refused);
    // Turned on while Norlo runs: the next evaluation finds control again.
    h.service->unavailableReason.reset();
    // The model is not started, so the new answer is seen only because the evaluation is asked for
    // here.
    model->refreshControlAvailability();
    EXPECT_EQ(model->controlAvailability(), ControlAvailability::available);
}

// The answer depends on the fan's state as well as on the ask: 1250 is commanded at first, but
// stays released after 1150 fell below the 1200 minimum, and by 1300 the fan is taken back.
// Without that band an ask wavering around the minimum would keep switching the fan between the
// system and the model.
TEST(SheetModelCommand, HandOffKeepsAReleasedFanReleasedInsideTheResumeBand) {
    ModelHarness h;
    auto model = h.make();
    const FanInfo fan = test::twoFans()[0];
    using D = FanHandoff::Decision;
    EXPECT_EQ(SheetModelProbe::handoff(*model, fan, 1250), D::command(1250)) << "no entry yet: commanded";
    EXPECT_EQ(SheetModelProbe::handoff(*model, fan, 1150), D::release());
    EXPECT_EQ(SheetModelProbe::handoff(*model, fan, 1250), D::release());
    EXPECT_TRUE(model->isHandedBack(0));
    EXPECT_EQ(SheetModelProbe::handoff(*model, fan, 1300), D::command(1300));
    EXPECT_FALSE(model->isHandedBack(0));
    EXPECT_EQ(SheetModelProbe::handoff(*model, fan, 1150), D::release());
    // The upper end has no release: an ask above the maximum is commanded at 6200.
    EXPECT_EQ(SheetModelProbe::handoff(*model, fan, 7000), D::command(6200));
    // A fan with no hand-off entry counts as not handed back.
    EXPECT_FALSE(model->isHandedBack(5));
}

// The test's clock never moves, so the spring advances by one step for each call and not by the
// time elapsed.
TEST(SheetModelCommand, RampSpringFollowsTheSettingEachTick) {
    ModelHarness h;
    h.settings->setRampSmoothing(RampSmoothing::heavy);
    auto model = h.make();
    EXPECT_EQ(SheetModelProbe::smoothedCommand(*model, 0, 2000), 2000) << "a new spring starts at the target";
    // The way is 3000 RPM long, and one step must cover some of it but less than a third.
    const double first = SheetModelProbe::smoothedCommand(*model, 0, 5000);
    EXPECT_GT(first, 2000);
    EXPECT_LT(first, 3000) << "an 8 s response moves slowly";
    ModelHarness h2;
    auto lightModel = h2.make(); // light is the default
    SheetModelProbe::smoothedCommand(*lightModel, 0, 2000);
    EXPECT_GT(SheetModelProbe::smoothedCommand(*lightModel, 0, 5000), first) << "4 s moves faster";

    // No tick comes in between: the smoothing is read from the settings at the call itself, unlike
    // the gate limits, which a tick adopts.
    h.settings->setRampSmoothing(RampSmoothing::off);
    EXPECT_EQ(SheetModelProbe::smoothedCommand(*model, 0, 5000), 5000);
    // The spring has to go, not just be bypassed. Turned on again later, smoothing then starts
    // from the current target and not from a position long out of date.
    EXPECT_FALSE(SheetModelProbe::commandSprings(*model).contains(0));
}

TEST(SheetModelCommand, CommandFanRecordsTheWriteInTheGateAndCommandAutoDropsIt) {
    ModelHarness h;
    auto model = h.make();
    model->commandFan(0, 3000);
    ASSERT_TRUE(SheetModelProbe::gates(*model).contains(0));
    EXPECT_EQ(SheetModelProbe::gates(*model).at(0).lastCommand(), 3000);
    // 50 away from the 3000 on record, inside the light deadband of 100.
    SheetModelProbe::steer(*model, 0, 3050); // the steering right after an operation writes nothing
    EXPECT_EQ(h.service->calls().size(), 1u);
    model->commandAuto(0);
    EXPECT_FALSE(SheetModelProbe::gates(*model).contains(0));
    SheetModelProbe::steer(*model, 0, 3050);
    // Target 3000, the hand-back, then target 3050. The clock has not moved, so the last one
    // passes only because the hand-back dropped the gate entry.
    EXPECT_EQ(h.service->calls().size(), 3u) << "a fan taken back from the system is written at once";

    h.service->failWith = [](const FanCall&) { return FanControlError::smcRefused("F0Tg", 130); };
    EXPECT_THROW(model->commandFan(0, 5000), FanControlError);
    // 3050 is what the steering last wrote. Recording 5000 would make the gate measure later asks
    // from a speed the fan never got.
    EXPECT_EQ(SheetModelProbe::gates(*model).at(0).lastCommand(), 3050) << "a failed write records nothing";
}

// A boost no fan took asks every fan all the same, hands them back, and leaves no boost behind.
TEST(SheetModelCommand, ARefusedBoostAsksEveryFanAndLeavesNoBoost) {
    // The script refuses hand-backs too, so the four calls show that a failed hand-back does not
    // keep the next fan from being tried. Both targets go out before the first hand-back.
    ModelHarness h;
    auto model = h.make();
    h.service->failWith = [](const FanCall&) { return FanControlError::permissionDenied(); };
    model->armLease(LeaseKind::boost, 60);
    EXPECT_EQ(h.service->calls(), (std::vector<FanCall>{test::target(0, 6200), test::target(1, 6200),
                                                        test::toAuto(0), test::toAuto(1)}));
    EXPECT_FALSE(model->lease());
    EXPECT_TRUE(model->controlDenied());
    EXPECT_EQ(model->mode(), Mode::sensor) << "nothing changed";
}

// A command of the user's that the hardware refuses changes nothing: no lease, mode, target or selection is
// armed unless a write landed; a fan that refused its target is handed back and shown with the system;
// every fan is asked whatever the one before it said; and the outcome says which fans took it.
TEST(SheetModelCommand, ARefusedCommandChangesNothingAndAPartlyRefusedOneOnlyWhereItLanded) {
    // What a refused command must leave alone, compared as a whole so that a change in any one
    // field fails the test.
    struct State {
        Mode mode;
        std::optional<Mode> applied;
        std::optional<SheetModel::ModelLease> lease;
        std::vector<Mode> fanModes;
        std::vector<double> targets;
        double constRpm;
        bool operator==(const State&) const = default;
    };
    auto stateOf = [](const SheetModel& m) {
        return State{m.mode(), m.appliedMode(), m.lease(), m.fanModes(), m.fanTargets(), m.constRpm()};
    };
    // Refuses targets only, so hand-backs land. The set is captured by copy because the returned
    // function outlives the parameter.
    auto refuseTargetsOf = [](const std::set<int>& fans) {
        return [fans](const FanCall& call) -> std::optional<FanControlError> {
            if (call.kind == FanCall::Kind::setTarget && fans.contains(call.fanIndex)) {
                return FanControlError::smcError("F" + std::to_string(call.fanIndex) + "Tg IOKit 0xe00002ed");
            }
            return std::nullopt;
        };
    };
    // Refused by every fan: the held speed as the command line asks for it.
    {
        ModelHarness h;
        auto model = h.make();
        const State before = stateOf(*model);
        h.service->failWith = refuseTargetsOf({0, 1});
        // Makes the two calls below one command. The lease is armed before any speed is written,
        // so whether it may stay is known only once the fans have answered.
        SheetModel::CommandScope command(*model);
        model->armLease(LeaseKind::speed, std::nullopt);
        model->holdSpeed(3000);
        const auto outcomes = command.finish();
        EXPECT_EQ(stateOf(*model), before);
        EXPECT_EQ(h.service->calls(), (std::vector<FanCall>{test::target(0, 3000), test::target(1, 3000),
                                                            test::toAuto(0), test::toAuto(1)}));
        ASSERT_EQ(outcomes.size(), 2u);
        // Each outcome carries its own fan's error text, here the one the script built from index
        // 1.
        EXPECT_EQ(outcomes[1], (SheetModel::FanOutcome{1, false, true, "F1Tg IOKit 0xe00002ed"}));
        EXPECT_EQ(model->lastOutcomes(), outcomes);
    }
    // Refused by the second fan: the first holds it, the second is with the system, the hold stands.
    {
        ModelHarness h;
        auto model = h.make();
        // One landed write is enough for the command to stand, so the mode and the lease stay
        // while fan 1 alone goes back to the system.
        h.service->failWith = refuseTargetsOf({1});
        SheetModel::CommandScope command(*model);
        model->armLease(LeaseKind::speed, std::nullopt);
        model->holdSpeed(3000);
        command.finish();
        EXPECT_EQ(model->fanModes(), (std::vector<Mode>{Mode::constant, Mode::automatic}));
        EXPECT_TRUE(model->leaseIsHeld());
        EXPECT_EQ(model->appliedMode(), Mode::constant);
        EXPECT_EQ(h.service->calls().back(), test::toAuto(1));
    }
    // The interface's own operations are commands too: a drag no fan took leaves the curve in charge.
    {
        ModelHarness h;
        auto model = h.make();
        // The curve is applied before the state is taken, so the comparison also covers the
        // applied mode that the drag must not replace.
        model->setGlobalMode(Mode::sensor);
        const State before = stateOf(*model);
        h.service->failWith = refuseTargetsOf({0, 1});
        model->setFan(0, 0.8, false);
        EXPECT_EQ(stateOf(*model), before);
    }
}

// Waking is not a refusal: two targets and no hand-backs, where a refused boost makes four calls.
// The boost stays armed so that there is something to write again later.
TEST(SheetModelCommand, BoostWithWakingFansKeepsGoingAndIsReassertedUntilAWriteLands) {
    ModelHarness h;
    auto model = h.make();
    bool waking = true;
    h.service->failWith = [&](const FanCall&) -> std::optional<FanControlError> {
        return waking ? std::optional<FanControlError>(FanControlError::waking()) : std::nullopt;
    };
    model->armLease(LeaseKind::boost, 60);
    EXPECT_EQ(h.service->calls().size(), 2u);
    EXPECT_TRUE(model->fansWaking());
    EXPECT_TRUE(model->boostActive());
    waking = false;
    // Writes the boost speed again without moving the clock, so the retry does not wait for an
    // interval.
    SheetModelProbe::reassertAfterWake(*model);
    EXPECT_EQ(h.service->calls().back(), test::target(1, 6200));
    EXPECT_FALSE(model->fansWaking());
}

// Only constant fans are written again here. The target list may be shorter than the fan list, as
// the automatic fan 1 needs none.
TEST(SheetModelCommand, ReassertRewritesConstantFansAndClearsWakingWhenNoFanIsUnderCommand) {
    ModelHarness h;
    auto model = h.make();
    model->setFanModes({Mode::constant, Mode::automatic});
    model->setFanTargets({2500});
    model->setFansWaking(true);
    SheetModelProbe::reassertAfterWake(*model);
    EXPECT_EQ(h.service->calls(), (std::vector<FanCall>{test::target(0, 2500)}));
    EXPECT_FALSE(model->fansWaking());

    // A sensor-mode fan still under command keeps the flag for steering to clear.
    h.service->clearRecord();
    model->setFanModes({Mode::sensor, Mode::automatic});
    model->setFansWaking(true);
    // Nothing is written for a sensor fan, so nothing has shown yet that the fans are awake and
    // the flag has to stay.
    SheetModelProbe::reassertAfterWake(*model);
    EXPECT_TRUE(model->fansWaking());
    // With fan 0 marked as released and fan 1 automatic, no steering write is due that could clear
    // the flag, so it is cleared here instead.
    SheetModelProbe::handoffs(*model)[0] = FanHandoff{true};
    SheetModelProbe::reassertAfterWake(*model);
    EXPECT_FALSE(model->fansWaking());
    EXPECT_TRUE(h.service->calls().empty());
}

TEST(SheetModelCommand, TakingManualControlTwiceSavesOnce) {
    ModelHarness h;
    auto model = h.make();
    model->takeManualControl();
    EXPECT_EQ(model->mode(), Mode::constant);
    EXPECT_EQ(model->appliedMode(), Mode::constant);
    EXPECT_FALSE(model->preset());
    // Constant mode is stored as 1.
    EXPECT_EQ(h.defaults.integer("norlo.saved.mode"), 1);
    // Removing the key makes a second save visible: if the second call saved again, the key would
    // be back.
    h.defaults.remove("norlo.saved.mode");
    int published = 0;
    // Connected after the first call, so only what the second one publishes is counted.
    QObject::connect(model.get(), &SheetModel::changed, [&] { ++published; });
    model->takeManualControl();
    EXPECT_EQ(published, 0);
    EXPECT_FALSE(h.defaults.contains("norlo.saved.mode"));
}

} // namespace norlo
