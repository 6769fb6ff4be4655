// Model operations and leases: modes, drags, presets, curve edits, queries, boosts and holds.
#include <gtest/gtest.h>

#include "Norlo/AppCore/Model/DiscoveryModel.h"
#include "tests/Norlo/AppCore/Model/ModelHarness.h"

namespace norlo {

using test::FakeFanService;
using test::FanCall;
using test::ModelHarness;
using Mode = SheetModel::Mode;

// Fixes the rounding of a dragged position: the fraction is taken over the fan's range, clamped to
// its ends and rounded to a step of 20 RPM. For 1200 to 6200, 0.501 gives 3705 and falls to 3700,
// 0.502 gives 3710 and goes up to 3720, and 0.105 gives 1725 and falls to 1720.
TEST(SheetModelOperations, SpeedFromFractionWorkedTable) {
    struct Case {
        double fraction, expected;
    };
    const Case cases[] = {{0.5, 3700},  {0.501, 3700}, {0.502, 3720}, {0.995, 6180}, {0.998, 6200},
                          {-0.3, 1200}, {1.7, 6200},   {0, 1200},     {0.1, 1700},   {0.105, 1720}};
    // The results are compared exactly, so a change of step or of the order of clamping and
    // rounding shows up here; the fraction is printed to tell the cases apart.
    for (const auto& c : cases) {
        EXPECT_EQ(SheetModel::speedFromFraction(c.fraction, 1200, 6200), c.expected) << c.fraction;
    }
    // A range without width gives its one speed, and a reversed range (4000 to 3000) gives the
    // minimum, so a fan that reports odd limits is not asked for less than its minimum.
    EXPECT_EQ(SheetModel::speedFromFraction(0.7, 3000, 3000), 3000);
    EXPECT_EQ(SheetModel::speedFromFraction(0.7, 4000, 3000), 4000);

    ModelHarness h;
    auto model = h.make();
    // With true as the last argument the drag reaches only the fan named, although the fans are
    // linked; the drags below pass false and reach the other fan too.
    EXPECT_TRUE(model->setFan(0, 0.502, true));
    EXPECT_EQ(h.service->calls(), (std::vector<FanCall>{test::target(0, 3720)}));
    EXPECT_EQ(model->fanTargets()[0], 3720);
    // 0.998 of the range is 6190, which rounds to 6200. The shared constant speed changes, but the
    // record still holds just the one write from the drag above.
    EXPECT_TRUE(model->setConstRpm(0.998));
    EXPECT_EQ(model->constRpm(), 6200);
    EXPECT_EQ(h.service->calls().size(), 1u) << "setConstRpm writes nothing";
}

TEST(SheetModelOperations, LinkedDragNeverDrivesAFailedFanExceptTheOneDragged) {
    ModelHarness h;
    auto model = h.make();
    // Fan 1 has to be under command for its 0 RPM to count as a failure: a fan in Auto may stand
    // still. The modes are therefore set before the display.
    model->setFanModes({Mode::automatic, Mode::constant});
    SheetModelProbe::setFanDisplay(*model, {2000, 0}); // fan 1 commanded but not turning
    ASSERT_TRUE(model->isFanFailed(1));
    model->setFan(0, 0.5, false);
    // 0.5 of 1200 to 6200 is 3700. The link would carry the drag to fan 1 as well, but a failed
    // fan is skipped when another one is dragged.
    EXPECT_EQ(h.service->calls(), (std::vector<FanCall>{test::target(0, 3700)}));
    EXPECT_EQ(model->mode(), Mode::constant);
    EXPECT_EQ(model->appliedMode(), Mode::constant);
    EXPECT_FALSE(model->preset());

    // The record is compared as a whole below, so the first drag's write has to be cleared first.
    h.service->clearRecord();
    // Dragging the failed fan itself does write it, which gives the user a way to try it again.
    // Its link still carries the speed to fan 0, and the writes go out in fan order, not with the
    // dragged fan first.
    model->setFan(1, 0.5, false);
    EXPECT_EQ(h.service->calls(), (std::vector<FanCall>{test::target(0, 3700), test::target(1, 3700)}));
    EXPECT_EQ(model->fanModes(), (std::vector<Mode>{Mode::constant, Mode::constant}));
}

TEST(SheetModelOperations, DragReportsEachFailureAndCarriesOn) {
    ModelHarness h;
    auto model = h.make();
    // The hook looks only at the fan, not at the kind of call, so fan 0 refuses the hand-back as
    // well as the speed.
    h.service->failWith = [](const FanCall& call) -> std::optional<FanControlError> {
        if (call.fanIndex == 0) {
            return FanControlError::permissionDenied();
        }
        return std::nullopt;
    };
    model->setFan(0, 0.3, false);
    // The record holds refused calls too: the speed for fan 0, the speed for fan 1, then the
    // hand-back of fan 0. The hand-back comes after the loop over the fans, so one refusal does
    // not delay the others.
    EXPECT_EQ(h.service->calls().size(), 3u) << "both fans asked, then the refusing one handed back";
    EXPECT_EQ(h.service->calls().back(), test::toAuto(0));
    EXPECT_EQ(model->fanModes(), (std::vector<Mode>{Mode::automatic, Mode::constant}));
    EXPECT_FALSE(model->controlDenied()) << "the second, landed write cleared the refusal";
}

TEST(SheetModelOperations, GlobalModeWithoutFansChangesNothing) {
    // With an empty fan list there is nothing to apply to, so the chosen mode stays at its initial
    // sensor and no applied mode is recorded, not even as an attempt.
    ModelHarness h(std::make_shared<FakeFanService>(std::vector<FanInfo>{}));
    auto model = h.make();
    model->setGlobalMode(Mode::constant);
    EXPECT_EQ(model->mode(), Mode::sensor);
    EXPECT_FALSE(model->appliedMode());
}

TEST(SheetModelOperations, GlobalModeAppliesEveryLinkedFanOrOnlyTheSelectedOne) {
    ModelHarness h;
    auto model = h.make();
    model->setGlobalMode(Mode::constant);
    // No speed was chosen here, so both fans get the model's starting constant speed, 3700, the
    // middle of 1200 to 6200.
    EXPECT_EQ(h.service->calls(), (std::vector<FanCall>{test::target(0, 3700), test::target(1, 3700)}));
    EXPECT_EQ(model->appliedMode(), Mode::constant);
    // The applied mode is saved as a number: constant is 1 here, and sensor is 2 in the tests
    // below. Changing these values would make a saved setting read back as another mode.
    EXPECT_EQ(h.defaults.integer("norlo.saved.mode"), 1);

    h.service->clearRecord();
    // Unlinking limits a mode change to the selected fan, but only for constant and sensor; the
    // next call shows that Auto ignores both the link and the selection.
    model->setLinkedFans(false);
    model->setSelectedFan(1);
    model->setGlobalMode(Mode::automatic);
    EXPECT_EQ(h.service->calls(), (std::vector<FanCall>{test::toAuto(0), test::toAuto(1)}))
        << "Auto is every fan";

    h.service->clearRecord();
    model->setGlobalMode(Mode::sensor);
    // The balanced curve at the displayed 68 °C, through the hand-off rule.
    const double curveSpeed = model->curve().rpm(68);
    EXPECT_EQ(h.service->calls(), (std::vector<FanCall>{test::target(1, curveSpeed)}));
    // Fan 0 keeps the Auto it was given just before, so the per-fan modes may differ from one
    // another once the fans are unlinked.
    EXPECT_EQ(model->fanModes(), (std::vector<Mode>{Mode::automatic, Mode::sensor}));
}

// Covers the two ways a write can fail in apply(). A refusal takes the fan out of command and
// hands it back after the others were asked; a waking fan keeps its mode and is not handed back,
// because the failure is expected to pass.
TEST(SheetModelOperations, ApplyAsksEveryFanHandsBackTheOneThatRefusedAndCarriesOnOverWakingFans) {
    auto threeFans = std::vector<FanInfo>{
        {0, "Fan 1", "F0Ac", 1200, 6200}, {1, "Fan 2", "F1Ac", 1200, 6200}, {2, "Fan 3", "F2Ac", 1200, 6200}};
    {
        ModelHarness h(std::make_shared<FakeFanService>(threeFans));
        auto model = h.make();
        h.service->failWith = [](const FanCall& call) -> std::optional<FanControlError> {
            if (call.fanIndex == 1) {
                return FanControlError::smcRefused("F1Tg", 132);
            }
            return std::nullopt;
        };
        // setMode() only chooses; the writes come from apply(). The call list below would have
        // more entries if choosing wrote anything.
        model->setMode(Mode::constant);
        model->apply();
        EXPECT_EQ(h.service->calls(), (std::vector<FanCall>{test::target(0, 3700), test::target(1, 3700),
                                                            test::target(2, 3700), test::toAuto(1)}));
        EXPECT_EQ(model->fanModes(), (std::vector<Mode>{Mode::constant, Mode::automatic, Mode::constant}));
        EXPECT_EQ(model->appliedMode(), Mode::constant);
        // Fan 2's write lands after fan 1's refusal, and the refusal still shows. This differs
        // from a drag, where a later landed write clears it.
        EXPECT_TRUE(model->controlDenied());
        EXPECT_EQ(h.defaults.integer("norlo.saved.mode"), 1);
    }
    {
        ModelHarness h(std::make_shared<FakeFanService>(threeFans));
        auto model = h.make();
        h.service->failWith = [](const FanCall& call) -> std::optional<FanControlError> {
            if (call.fanIndex != 2) {
                return FanControlError::waking();
            }
            return std::nullopt;
        };
        model->setMode(Mode::constant);
        model->apply();
        // Three calls are one speed for each fan and no hand-back: fans 0 and 1 answered that they
        // are waking, and fan 2 took its speed.
        EXPECT_EQ(h.service->calls().size(), 3u);
        EXPECT_EQ(model->fanModes(), (std::vector<Mode>(3, Mode::constant)));
        EXPECT_EQ(model->appliedMode(), Mode::constant);
        EXPECT_TRUE(model->fansWaking()) << "reported once at the end, after the landed write";
        EXPECT_FALSE(model->controlDenied());
    }
}

TEST(SheetModelOperations, ApplyToPositionsOutsideTheListStillRecordsTheMode) {
    ModelHarness h;
    auto model = h.make();
    // Position 5 does not exist on a machine with two fans. It is skipped without a write, yet the
    // chosen mode, sensor, counts as applied and is saved as 2.
    model->apply(std::vector<int>{5});
    EXPECT_TRUE(h.service->calls().empty());
    EXPECT_EQ(model->appliedMode(), Mode::sensor);
    EXPECT_EQ(h.defaults.integer("norlo.saved.mode"), 2);
}

// A refused hand-back keeps no other fan held: every fan is offered back, and the refusal is reported.
TEST(SheetModelOperations, ReturnToAutoOffersEveryFanBackPastARefusal) {
    auto threeFans = std::vector<FanInfo>{
        {0, "Fan 1", "F0Ac", 1200, 6200}, {1, "Fan 2", "F1Ac", 1200, 6200}, {2, "Fan 3", "F2Ac", 1200, 6200}};
    ModelHarness h(std::make_shared<FakeFanService>(threeFans));
    auto model = h.make();
    model->setGlobalMode(Mode::constant);
    h.service->clearRecord();
    h.service->failWith = [](const FanCall& call) -> std::optional<FanControlError> {
        if (call.fanIndex == 1) {
            return FanControlError::smcError("bus");
        }
        return std::nullopt;
    };
    model->returnToAuto();
    EXPECT_EQ(h.service->calls(), (std::vector<FanCall>{test::toAuto(0), test::toAuto(1), test::toAuto(2)}));
    // Only the fan that refused is stuck. The chosen mode and the per-fan modes already say
    // automatic, while the applied mode stays at constant until the hand-back has succeeded for
    // all fans, so the two may disagree in between.
    EXPECT_EQ(model->stuckFans(), std::set<int>{1});
    EXPECT_TRUE(model->controlDenied());
    EXPECT_EQ(model->appliedMode(), Mode::constant);
    EXPECT_EQ(model->mode(), Mode::automatic);
    EXPECT_EQ(model->fanModes(), (std::vector<Mode>(3, Mode::automatic)));

    // Once the refusal is gone, a second call offers back all three fans, including the two
    // already with the system, and only then does the applied mode become automatic.
    h.service->failWith = nullptr;
    h.service->clearRecord();
    model->returnToAuto();
    EXPECT_EQ(h.service->calls(), (std::vector<FanCall>{test::toAuto(0), test::toAuto(1), test::toAuto(2)}));
    EXPECT_EQ(model->appliedMode(), Mode::automatic);
}

TEST(SheetModelOperations, SetFanAutoHandsOneFanBackAndEndsALease) {
    ModelHarness h;
    auto model = h.make();
    model->setGlobalMode(Mode::constant);
    model->armLease(LeaseKind::speed, 30);
    h.service->clearRecord();
    // Handing back one fan ends the lease without its restoration: a restoration would write the
    // constant speed again, and the record shows only the one hand-back.
    model->setFanAuto(1);
    EXPECT_EQ(h.service->calls(), (std::vector<FanCall>{test::toAuto(1)}));
    EXPECT_EQ(model->fanModes(), (std::vector<Mode>{Mode::constant, Mode::automatic}));
    EXPECT_EQ(model->mode(), Mode::constant);
    EXPECT_EQ(model->appliedMode(), Mode::constant);
    EXPECT_FALSE(model->lease());
    // A position past the last fan is ignored, so the count of calls stays at one.
    model->setFanAuto(9);
    EXPECT_EQ(h.service->calls().size(), 1u);
}

TEST(SheetModelOperations, PresetsLoadTheirCurvesAndWriteNothing) {
    // The range 1000 to 5000 differs from the presets' reference range of 1200 to 6200, so an
    // unscaled curve would be noticed.
    ModelHarness h(std::make_shared<FakeFanService>(test::twoFans(1000, 5000)));
    auto model = h.make();
    model->applyPreset(FanPreset::silent);
    model->applyPreset(FanPreset::balanced);
    // The balanced reference point (68, 3120) lands on 1000 + 4000 × 1920 ÷ 5000 = 2536 → 2540.
    EXPECT_EQ(model->curve().points[2], CurvePoint(68, 2540));
    // 3700 is halfway up the reference range (2500 of 5000), so it lands halfway up this grid:
    // 1000 + 4000 × 2500 ÷ 5000 = 3000.
    EXPECT_EQ(SheetModel::scaled({{50, 3700}}, model->grid()).front(), CurvePoint(50, 3000));
    EXPECT_EQ(model->preset(), FanPreset::balanced);
    EXPECT_TRUE(h.service->calls().empty());

    CustomPreset custom;
    custom.id = *Uuid::parse("6F9619FF-8B86-D011-B42D-00C04FC964FF");
    custom.name = "Quiet desk";
    custom.base = FanPreset::cool;
    // Moves the fake clock so that the time recorded for the custom preset can be told from that
    // of the presets applied before it.
    h.clock.advance(50);
    model->applyCustomPreset(custom);
    EXPECT_FALSE(model->preset());
    EXPECT_EQ(model->customPreset(), custom);
    // A custom preset without a curve of its own takes its base preset's points, scaled to this
    // machine.
    EXPECT_EQ(model->curve().points, SheetModel::scaled(presetPoints(FanPreset::cool), model->grid()));
    EXPECT_EQ(SheetModelProbe::presetAppliedAt(*model), h.clock.uptimeValue);
    custom.curve = std::vector<CurvePoint>{{40, 1500}, {90, 4500}};
    model->applyCustomPreset(custom);
    // A curve stored in the custom preset is used as it is. Scaling it again would turn 1500 into
    // 1000 + 4000 × 300 ÷ 5000 = 1240 and distort what the user saved.
    EXPECT_EQ(model->curve().points, *custom.curve);
    EXPECT_TRUE(h.service->calls().empty());
    EXPECT_FALSE(h.defaults.contains("norlo.saved.mode")) << "preset selection saves nothing";
}

TEST(SheetModelOperations, CurveEditsClearThePresetsOnlyWhenTheyChangeTheCurve) {
    ModelHarness h;
    auto model = h.make();
    model->addPoint(60);
    EXPECT_FALSE(model->preset());
    EXPECT_EQ(model->curve().points.size(), 6u);
    model->applyPreset(FanPreset::cool);
    FanCurve six = model->curve();
    six.addPoint(50);
    // setCurve() leaves the preset in place, unlike addPoint(), which cleared it above. That lets
    // the next lines check a full curve with the preset still set.
    model->setCurve(six);
    model->addPoint(70); // full: nothing added, the preset stays
    EXPECT_EQ(model->preset(), FanPreset::cool);
    // There is no point 9, so nothing is removed and the preset stays; removing point 0 does
    // change the curve and clears it.
    model->removePoint(9);
    EXPECT_EQ(model->preset(), FanPreset::cool);
    model->removePoint(0);
    EXPECT_FALSE(model->preset());
    model->applyPreset(FanPreset::max);
    model->movePoint(0, 40, 3000);
    EXPECT_FALSE(model->preset());
    EXPECT_TRUE(h.service->calls().empty());
}

TEST(SheetModelOperations, FailedSpinningAndSpeedSourceQueries) {
    ModelHarness h;
    auto model = h.make();
    // 49 RPM is not zero but still too slow to count as turning, so fan 1, which is under command,
    // is reported as failed below.
    SheetModelProbe::setFanDisplay(*model, {0, 49});
    model->setFanModes({Mode::automatic, Mode::constant});
    EXPECT_FALSE(model->isFanFailed(0)) << "a fan in Auto showing 0 RPM has not failed";
    EXPECT_TRUE(model->isFanFailed(1));
    model->setFansWaking(true);
    EXPECT_FALSE(model->isFanFailed(1));
    // Waking has to be switched off again, or it would hide the failure by itself and the spin-up
    // check below would prove nothing.
    model->setFansWaking(false);
    SpinUp watch;
    // The watch starts at the clock's present time, and the clock does not move afterwards, so the
    // spin-up is still running when it is queried.
    watch.expect(1, 0.0, h.clock.uptimeValue);
    SheetModelProbe::setSpinUp(*model, watch);
    EXPECT_TRUE(model->isSpinningUp(1));
    EXPECT_FALSE(model->isSpinningUp(0));
    EXPECT_FALSE(model->isSpinningUp(4));
    EXPECT_FALSE(model->isFanFailed(1));
    EXPECT_TRUE(model->isFanFailed(3)) << "no display entry";
    model->setFanModes({Mode::sensor, Mode::constant});
    EXPECT_EQ(model->speedSource(0), SheetModel::SpeedSource::steered);
    EXPECT_EQ(model->speedSource(1), SheetModel::SpeedSource::held);
    // Fan 2 does not exist on this machine, and a position without a mode counts as the system's.
    EXPECT_EQ(model->speedSource(2), SheetModel::SpeedSource::system);
}

// Every machine's first start meets the welcome once, a simulated one included (it says there that its
// readings are simulated).
TEST(SheetModelOperations, WelcomeIsPresentedOnceOnEveryMachine) {
    for (bool simulated : {false, true}) {
        SCOPED_TRACE(simulated ? "simulated" : "real fans");
        ModelHarness h;
        h.service->simulated = simulated;
        auto model = h.make();
        int posted = 0;
        // Counts the announcements, since the flag alone would look the same after one call or
        // two.
        QObject::connect(&h.events, &AppEvents::norloWelcomeVisibilityChanged, [&] { ++posted; });
        model->presentWelcomeIfUnseen();
        model->presentWelcomeIfUnseen();
        EXPECT_EQ(posted, 1);
        EXPECT_TRUE(model->showingWelcome());
        EXPECT_TRUE(h.settings->hasSeenWelcome());
        // A second model over the same harness stands for the next start: it finds the welcome
        // already marked as seen in the shared settings.
        auto next = h.make();
        next->presentWelcomeIfUnseen();
        EXPECT_FALSE(next->showingWelcome());
    }
}

TEST(SheetModelOperations, WelcomeDiscoveryIsMadeOnceOverTheModelsServiceAndRevealsAllForSnapshots) {
    ModelHarness h;
    h.service->sensorList = {{"CPU", "Tp01", 60}, {"GPU", "Tg0f", 50}, {"SSD", "TH0x", 40}};
    auto model = h.make();
    // The reference is compared by address on the second call: a new object for each call would
    // lose the progress of the reveal.
    DiscoveryModel& discovery = model->welcomeDiscovery();
    EXPECT_EQ(&model->welcomeDiscovery(), &discovery) << "kept after the first use";
    ASSERT_EQ(discovery.sensors().size(), 3u);
    EXPECT_EQ(discovery.sensors()[0].name, "CPU");
    EXPECT_EQ(discovery.found(), 0) << "revealed one by one once started";

    ModelHarness snap;
    snap.service->sensorList = h.service->sensorList;
    // The variable is set before the model is made and left empty on purpose, because its presence
    // decides, not its value.
    snap.environment["NORLO_SNAPSHOT"] = "";
    auto forArtwork = snap.make();
    EXPECT_EQ(forArtwork->welcomeDiscovery().found(), 3) << "present with any value, even empty";
}

// --- leases ---

TEST(SheetModelLeases, BoostWritesTheMaximumAtOnceAndRestoresWhatWasBefore) {
    ModelHarness h;
    auto model = h.make();
    model->setGlobalMode(Mode::constant);
    h.service->clearRecord();
    model->armLease(LeaseKind::boost, 60);
    EXPECT_EQ(h.service->calls(), (std::vector<FanCall>{test::target(0, 6200), test::target(1, 6200)}));
    EXPECT_TRUE(model->boostActive());
    EXPECT_EQ(model->leaseLabel(), "Boost");
    EXPECT_EQ(model->mode(), Mode::constant) << "arming changes no configuration";

    // A remote held speed armed during the boost keeps the boost's restoration.
    model->armLease(LeaseKind::speed, 30);
    model->holdSpeed(3000);
    // Arming over a running lease replaces its kind but not its restoration. Otherwise the end
    // would bring back the boost's state or the held 3000 instead of the 3700 from before both.
    EXPECT_EQ(model->lease()->restore.appliedMode, Mode::constant);
    EXPECT_EQ(model->lease()->restore.constRpm, 3700);
    h.service->clearRecord();
    model->endLease(true);
    EXPECT_EQ(model->constRpm(), 3700);
    EXPECT_EQ(model->mode(), Mode::constant);
    // The per-fan targets keep the held speed: the restoration holds constRpm, not the targets.
    EXPECT_EQ(h.service->calls(), (std::vector<FanCall>{test::target(0, 3000), test::target(1, 3000)}));
    EXPECT_FALSE(model->lease());
    EXPECT_FALSE(model->leaseLabel());
}

TEST(SheetModelLeases, ConfigurationChosenDuringABoostAppliesWhenItEnds) {
    ModelHarness h;
    auto model = h.make();
    model->setGlobalMode(Mode::automatic);
    model->armLease(LeaseKind::boost, 60);
    h.service->clearRecord();
    model->applyPreset(FanPreset::cool);
    model->setMode(Mode::sensor);
    // During a boost apply() saves the mode and changes the lease's restoration, but leaves the
    // writes to endLease(), so the fans stay at the maximum until then.
    model->apply();
    EXPECT_TRUE(h.service->calls().empty()) << "nothing is written while the boost runs";
    EXPECT_TRUE(model->boostActive());
    EXPECT_EQ(model->lease()->restore.appliedMode, Mode::sensor);
    EXPECT_EQ(model->lease()->restore.preset, FanPreset::cool);
    EXPECT_EQ(h.defaults.integer("norlo.saved.mode"), 2);
    model->endLease(true);
    EXPECT_EQ(model->preset(), FanPreset::cool);
    EXPECT_EQ(model->appliedMode(), Mode::sensor);
    EXPECT_EQ(h.service->calls().size(), 2u);

    // Returning to Auto during a boost only changes what the boost restores.
    model->armLease(LeaseKind::boost, 60);
    h.service->clearRecord();
    model->returnToAuto();
    // The calls of this block depend on the restoration: returnToAuto() puts Auto into it, and
    // endLease(true) then hands both fans back.
    EXPECT_TRUE(h.service->calls().empty());
    EXPECT_TRUE(model->boostActive());
    model->endLease(true);
    EXPECT_EQ(h.service->calls(), (std::vector<FanCall>{test::toAuto(0), test::toAuto(1)}));

    // Switching the mode instead ends the boost at once without restoring.
    model->armLease(LeaseKind::boost, 60);
    model->setGlobalMode(Mode::constant);
    EXPECT_FALSE(model->lease());
    EXPECT_EQ(model->appliedMode(), Mode::constant);
}

TEST(SheetModelLeases, HeldSpeedIsLimitedToTheFanButNotRounded) {
    struct Case {
        double asked, held;
    };
    // Each case gets a fresh harness, because a held speed changes the model's constant speed and
    // modes. 3333 is the telling case: the 20 RPM step of a drag would make it 3340.
    for (const Case& c : {Case{9000, 6200}, Case{500, 1200}, Case{3333, 3333}}) {
        ModelHarness h;
        auto model = h.make();
        // Arming without a duration gives a lease that does not run out, so its fraction stays at
        // 1. Arming it writes nothing; the one call recorded comes from holdSpeed().
        model->armLease(LeaseKind::speed, std::nullopt);
        EXPECT_TRUE(model->holdSpeed(c.asked, 1));
        EXPECT_EQ(h.service->calls(), (std::vector<FanCall>{test::target(1, c.held)}));
        EXPECT_EQ(model->constRpm(), c.held);
        EXPECT_EQ(model->mode(), Mode::constant);
        // Naming a fan puts only that one in constant mode, even though the fans are linked;
        // without a fan, holdSpeed() reaches both.
        EXPECT_EQ(model->fanModes(), (std::vector<Mode>{Mode::automatic, Mode::constant}));
        EXPECT_TRUE(model->leaseIsHeld());
        EXPECT_EQ(model->leaseFraction(), 1);
        EXPECT_EQ(model->leaseLabel(), "Held speed");
    }
    ModelHarness h;
    auto model = h.make();
    // Fan 2 does not exist, so the call reports false and writes nothing.
    EXPECT_FALSE(model->holdSpeed(3000, 2));
    EXPECT_TRUE(h.service->calls().empty());
}

TEST(SheetModelLeases, EndingWithNothingAppliedHandsEveryFanBack) {
    ModelHarness h;
    auto model = h.make();
    // Nothing was applied before the lease, so its restoration has no applied mode to go back to.
    // The end then hands the fans to the system, while the chosen mode returns to sensor, which
    // was selected but not in force.
    model->armLease(LeaseKind::preset, 20);
    model->applyPresetFromRemote(FanPreset::max);
    EXPECT_EQ(model->leaseLabel(), "Held preset");
    EXPECT_TRUE(model->leaseActive()) << "the remote preset keeps the lease it was armed with";
    EXPECT_EQ(h.service->calls(), (std::vector<FanCall>{test::target(0, 6200), test::target(1, 6200)}));
    h.service->clearRecord();
    model->endLease(true);
    EXPECT_EQ(h.service->calls(), (std::vector<FanCall>{test::toAuto(0), test::toAuto(1)}));
    EXPECT_EQ(model->appliedMode(), Mode::automatic);
    EXPECT_EQ(model->mode(), Mode::sensor) << "the restoration's mode";
    EXPECT_EQ(model->preset(), FanPreset::balanced);
}

TEST(SheetModelLeases, ManualDragEndsALeaseWithoutRestoringAndBoostToggles) {
    ModelHarness h;
    auto model = h.make();
    model->toggleBoost();
    EXPECT_TRUE(model->boostActive());
    EXPECT_EQ(model->lease()->duration, 60);
    // A manual drag takes over from the boost: the lease ends without restoring, so the dragged
    // speed is not overwritten by what was there before.
    model->setFan(0, 0.5, true);
    EXPECT_FALSE(model->lease());
    EXPECT_EQ(model->mode(), Mode::constant);

    model->toggleBoost();
    h.service->clearRecord();
    // The second toggle restores constant mode on both fans, although the drag itself reached only
    // fan 0, whose 3700 is 1200 + 0.5 × 5000.
    model->toggleBoost(); // ends restoring: constant mode comes back
    EXPECT_FALSE(model->lease());
    EXPECT_EQ(h.service->calls(), (std::vector<FanCall>{test::target(0, 3700), test::target(1, 3700)}));
    EXPECT_EQ(model->leaseFraction(), 0);
}

} // namespace norlo
