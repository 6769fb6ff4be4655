// The model's watch on the hardware: a poll that hangs is a lost SMC, and what the fans hold is read back
// and held to what was written.
#include <atomic>
#include <condition_variable>
#include <mutex>

#include <gtest/gtest.h>

#include "Norlo/AppCore/Services/RemoteControl.h"
#include "support/LanguageGuard.h"
#include "tests/Norlo/AppCore/Model/HeatedSimulation.h"
#include "tests/Norlo/AppCore/Model/ModelHarness.h"

namespace norlo {

using test::FakeFanService;
using test::FanCall;
using test::ModelHarness;
using test::runUntil;
using test::snapshot;
using Mode = SheetModel::Mode;

namespace {

// A hang guard only: far beyond any run, never what a test measures.
constexpr double hangGuard = 60;

bool contains(const std::vector<FanCall>& calls, const FanCall& call) {
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

bool anyTarget(const std::vector<FanCall>& calls) {
    return std::any_of(calls.begin(), calls.end(),
                       [](const FanCall& c) { return c.kind == FanCall::Kind::setTarget; });
}

// A read that sleeps until let go: the driver hangs.
class HangingRead {
public:
    void hang() {
        std::lock_guard lock(mutex_);
        hanging_ = true;
    }
    void release() {
        {
            std::lock_guard lock(mutex_);
            hanging_ = false;
        }
        wake_.notify_all();
    }
    void read() {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [this] { return !hanging_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool hanging_ = false;
};

} // namespace

// A read that never returns stops the poll; within the bound the SMC counts as lost: every fan Norlo held
// goes back to the system, nothing is commanded, and the status and every command answer at once, from
// the model, saying so. The first reading after it ends the loss.
TEST(SheetModelHardwareWatch, APollThatHangsIsALostSmcAndEveryFanGoesBack) {
    test::LanguageGuard english{std::string("en")};
    auto read = std::make_shared<HangingRead>();
    auto refuseHandBacks = std::make_shared<std::atomic<bool>>(false);
    auto fake = std::make_shared<FakeFanService>();
    fake->rpms = {{0, 2000}, {1, 2100}};
    fake->temperature = 60;
    fake->onReadTemperature = [read] { read->read(); };
    fake->failWith = [refuseHandBacks](const FanCall& call) -> std::optional<FanControlError> {
        if (call.kind == FanCall::Kind::setAuto && *refuseHandBacks) {
            return FanControlError::permissionDenied();
        }
        return std::nullopt;
    };
    ModelHarness h(fake);
    h.lostPollSeconds = 0.3;
    auto model = h.make();
    model->start();
    ASSERT_TRUE(runUntil([&] { return model->pollCounter() >= 1; }, hangGuard));
    ASSERT_TRUE(model->holdSpeed(1200));
    ASSERT_EQ(model->appliedMode(), Mode::constant);
    fake->clearRecord();

    // The hand-backs do not get through at first (the helper is as stuck as the SMC).
    *refuseHandBacks = true;
    read->hang();
    ASSERT_TRUE(runUntil([&] { return model->smcLost(); }, hangGuard)) << "never counted as lost";
    EXPECT_TRUE(contains(fake->calls(), test::toAuto(0)));
    EXPECT_TRUE(contains(fake->calls(), test::toAuto(1)));
    auto handBacksTo = [&](int fan) {
        const auto calls = fake->calls();
        return std::count(calls.begin(), calls.end(), test::toAuto(fan));
    };
    ASSERT_TRUE(runUntil([&] { return handBacksTo(0) >= 2 && handBacksTo(1) >= 2; }, hangGuard))
        << "a hand-back that did not get through is never written again";
    *refuseHandBacks = false;
    EXPECT_EQ(model->fanModes(), (std::vector<Mode>{Mode::automatic, Mode::automatic}));
    EXPECT_EQ(model->appliedMode(), Mode::automatic);
    EXPECT_FALSE(model->lease());
    EXPECT_EQ(model->controlAvailability(), ControlAvailability::refused);
    const std::string lost = "The SMC stopped answering, so Norlo handed every fan back to the system.";
    EXPECT_EQ(model->controlProblem(), lost);

    // The command line answers from the model while the read still hangs.
    h.settings->setRemoteControl(true);
    RemoteControl remote(*model, h.settings.get());
    RemoteCommand status;
    status.verb = RemoteVerb::status;
    auto answer = remote.perform(status);
    EXPECT_TRUE(answer.ok);
    EXPECT_TRUE(answer.message.starts_with(lost)) << answer.message;
    ASSERT_TRUE(answer.status);
    EXPECT_EQ(answer.status->fans.size(), 2u);
    EXPECT_EQ(answer.status->fans[1].rpm, 2100);
    RemoteCommand set;
    set.verb = RemoteVerb::set;
    set.rpm = 1200;
    set.hold = true;
    auto refused = remote.perform(set);
    EXPECT_EQ(refused.code, "no_control");
    EXPECT_EQ(refused.message, lost);
    // Nor does the interface take a fan from the system without readings.
    model->setFan(0, 0.5, true);
    EXPECT_FALSE(anyTarget(fake->calls()));

    // The SMC answers again, holding fan 0 as it was told before it was lost: it is handed back until a
    // read-back shows it with the system.
    fake->setHold(0, FanHold{true, 1200});
    read->release();
    ASSERT_TRUE(runUntil([&] { return !model->smcLost(); }, hangGuard));
    EXPECT_EQ(model->controlAvailability(), ControlAvailability::available);
    EXPECT_FALSE(model->controlProblem());
    const auto before = handBacksTo(0);
    ASSERT_TRUE(runUntil([&] { return handBacksTo(0) > before; }, hangGuard));
    fake->setHold(0, FanHold{false, 1200});
    ASSERT_TRUE(runUntil([&] { return SheetModelProbe::handBacksDue(*model).empty(); }, hangGuard));
    EXPECT_EQ(model->fanModes(), (std::vector<Mode>{Mode::automatic, Mode::automatic}));
}

// What the hardware holds is read back every few polls. One reading that disagrees proves nothing; a
// second one two seconds later, with no write between, does: the fan is written again. One that loses it
// again and again is given back to the system, and the model says so instead of claiming a speed.
TEST(SheetModelHardwareWatch, AHoldTheHardwareLostIsConfirmedThenWrittenAgainOrGivenBack) {
    test::LanguageGuard english{std::string("en")};
    ModelHarness h;
    auto model = h.make();
    ASSERT_TRUE(model->holdSpeed(3000));
    h.service->clearRecord();
    auto tickWith = [&](std::vector<FanHold> holds) {
        auto s = snapshot(60, {3000, 3000});
        s.holds = std::move(holds);
        SheetModelProbe::tick(*model, s);
    };
    const FanHold held{true, 3000};
    const FanHold withTheSystem{false, 3000};
    const FanHold otherTarget{true, 2000};
    const FanHold unreadable{};

    // Held, or nothing to tell: nothing written.
    tickWith({held, FanHold{true, 3004}});
    tickWith({unreadable, unreadable});
    h.clock.advance(3);
    tickWith({unreadable, unreadable});
    // A glitch: one reading that disagrees, then agrees again.
    tickWith({withTheSystem, otherTarget});
    h.clock.advance(3);
    tickWith({held, held});
    h.clock.advance(3);
    tickWith({held, held});
    EXPECT_TRUE(h.service->calls().empty());

    // The SMC restarted with its fans on Auto: confirmed two seconds on, not sooner, then written again.
    // Exactly two seconds is soon enough (a second read at least two seconds later).
    tickWith({withTheSystem, otherTarget});
    h.clock.advance(1.5);
    tickWith({withTheSystem, otherTarget});
    EXPECT_TRUE(h.service->calls().empty()) << "too soon to tell";
    h.clock.advance(0.5);
    tickWith({withTheSystem, otherTarget});
    EXPECT_EQ(h.service->calls(), (std::vector<FanCall>{test::target(0, 3000), test::target(1, 3000)}));
    EXPECT_EQ(model->fanModes(), (std::vector<Mode>{Mode::constant, Mode::constant}));
    EXPECT_FALSE(model->holdsLost());

    // A write between two readings makes the first one inconclusive.
    h.service->clearRecord();
    tickWith({withTheSystem, held});
    ASSERT_TRUE(model->holdSpeed(3000, 0));
    h.service->clearRecord();
    h.clock.advance(3);
    tickWith({withTheSystem, held});
    EXPECT_TRUE(h.service->calls().empty());
    tickWith({held, held});

    // Lost again after every write: written again twice in a row, then given back.
    auto confirmLoss = [&] {
        h.clock.advance(3);
        tickWith({withTheSystem, held});
        h.clock.advance(3);
        tickWith({withTheSystem, held});
    };
    for (int i = 0; i < SheetModel::maxRewrites; ++i) {
        confirmLoss();
    }
    confirmLoss();
    EXPECT_EQ(h.service->calls(),
              (std::vector<FanCall>{test::target(0, 3000), test::target(0, 3000), test::toAuto(0)}));
    EXPECT_EQ(model->fanModes(), (std::vector<Mode>{Mode::automatic, Mode::constant}));
    EXPECT_TRUE(model->holdsLost());
    EXPECT_EQ(model->controlAvailability(), ControlAvailability::refused);
    EXPECT_EQ(model->summary(),
              "The Mac did not keep the fan speeds Norlo set, so Norlo gave the fans back to the system.");

    // The next command that lands ends it.
    ASSERT_TRUE(model->holdSpeed(2500));
    EXPECT_FALSE(model->holdsLost());
    EXPECT_EQ(model->controlAvailability(), ControlAvailability::available);
}

// The poll reads the holds back only every few polls, and only while a fan holds a target.
TEST(SheetModelHardwareWatch, HoldsAreReadBackEveryFewPollsWhileAFanHoldsATarget) {
    ModelHarness h;
    auto model = h.make();
    auto readsHolds = [&] {
        const auto log = h.service->log();
        return std::count(log.begin(), log.end(), "readHold 0") > 0;
    };
    auto polls = [&](int count) {
        int reading = 0;
        for (int i = 0; i < count; ++i) {
            h.service->clearRecord();
            SheetModelProbe::pollNow(*model);
            SheetModelProbe::drainPollQueue(*model);
            reading += readsHolds() ? 1 : 0;
            QCoreApplication::processEvents();
        }
        return reading;
    };
    // The first poll of a run looks for fans forced before it; after that, nothing held, nothing read.
    EXPECT_EQ(polls(2 * SheetModel::readBackTicks), 1) << "nothing held";
    ASSERT_TRUE(model->holdSpeed(3000));
    EXPECT_EQ(polls(2 * SheetModel::readBackTicks), 2);
}

// A model that starts while fans are forced (a helper outlived a crashed application) learns it on its
// first poll: the saved setting, applied again at start, takes them; otherwise they go back to the
// system. Either way the status says so.
TEST(SheetModelHardwareWatch, FansFoundForcedAtStartAreTakenOrHandedBack) {
    test::LanguageGuard english{std::string("en")};
    struct Case {
        const char* what;
        bool restoreAtLogin;
        std::optional<FanControlError> refusal;
        std::set<int> handBacks;
        std::optional<std::string> note;
        std::set<int> stuck;
    } cases[] = {
        {"nothing saved to apply again",
         false,
         std::nullopt,
         {0},
         "When Norlo started, it found these fans held at a fixed speed and gave them back to the system: "
         "Left "
         "fan.",
         {}},
        {"the saved hold applied again",
         true,
         std::nullopt,
         {},
         "When Norlo started, it found these fans held at a fixed speed and took them into the saved "
         "setting: "
         "Left fan.",
         {}},
        {"the hand-back refused", false, FanControlError::permissionDenied(), {0}, std::nullopt, {0}},
    };
    for (const auto& c : cases) {
        ModelHarness h;
        h.settings->setRestoreAtLogin(c.restoreAtLogin);
        h.defaults.setInteger("norlo.saved.mode", 1); // a constant hold
        h.defaults.setNumber("norlo.saved.constRpm", 2500);
        h.service->setHold(0, FanHold{true, 1200});
        h.service->setHold(1, FanHold{false, 0});
        if (c.refusal) {
            h.service->failWith = [&](const FanCall& call) -> std::optional<FanControlError> {
                if (call.kind == FanCall::Kind::setAuto) {
                    return c.refusal;
                }
                return std::nullopt;
            };
        }
        auto model = h.make();
        model->restoreSavedConfig();
        h.service->clearRecord();
        SheetModelProbe::pollNow(*model);
        SheetModelProbe::drainPollQueue(*model);
        ASSERT_TRUE(runUntil([&] { return !SheetModelProbe::pollInFlight(*model); }, hangGuard)) << c.what;
        std::set<int> handBacks; // a refused one is written again, so each fan once here
        for (const auto& call : h.service->calls()) {
            if (call.kind == FanCall::Kind::setAuto) {
                handBacks.insert(call.fanIndex);
            }
        }
        EXPECT_EQ(handBacks, c.handBacks) << c.what;
        EXPECT_EQ(model->stuckFans(), c.stuck) << c.what;
        if (c.note) {
            EXPECT_EQ(model->controlNote(), c.note) << c.what;
        } else {
            EXPECT_NE(model->controlNote().value_or("").find("Not handed back to the system"),
                      std::string::npos)
                << c.what << ": " << model->controlNote().value_or("");
        }
        if (c.restoreAtLogin) {
            EXPECT_EQ(model->appliedMode(), Mode::constant) << c.what << ": its revert rules cover the fan";
        }
    }
}

} // namespace norlo
