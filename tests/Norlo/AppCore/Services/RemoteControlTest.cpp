/*
 * Hands hand-built commands straight to RemoteControl, over a real SheetModel whose fans are a
 * fake service, and checks the reply's code, sentence and status record. A command passes the
 * settings switch, then the question whether the fans can be controlled, then the check of its
 * values, before the model writes to the service. Tests steer it from both ends, through the
 * settings and through the service's failures, and read the model to see what stayed in force.
 * Replies are compared as English text, so the language is fixed before a command is sent.
 */
#include <gtest/gtest.h>

#include "Norlo/AppCore/Services/RemoteControl.h"
#include "support/LanguageGuard.h"
#include "tests/Norlo/AppCore/Model/ModelHarness.h"

using namespace norlo;

namespace {

// Unless told otherwise, a command lasts 60 seconds. No seconds with hold set means until told
// otherwise; no seconds and no hold means no length at all, which suits status and auto but is
// refused for a boost.
RemoteCommand command(RemoteVerb verb, std::optional<double> seconds = 60, bool hold = false) {
    RemoteCommand c;
    c.verb = verb;
    c.seconds = seconds;
    c.hold = hold;
    return c;
}

// The order of the members matters: the language is set first, the model is made by the harness,
// and the remote is built on the model. They are destroyed in reverse, so the remote goes before
// the model and the model before the harness.
struct RemoteFixture {
    test::LanguageGuard english{std::string("en")};
    test::ModelHarness harness;
    std::unique_ptr<SheetModel> model = harness.make();
    RemoteControl remote{*model, harness.settings.get()};
    // With the setting off, even a status is answered with "disabled", so the other tests need it
    // on.
    RemoteFixture() { harness.settings->setRemoteControl(true); }
};

TEST(RemoteControlTest, LastingPhrases) {
    test::LanguageGuard english("en");
    // The length is told in the largest unit that divides it evenly: 3600 is 1h, but 3660 is 61m
    // and 90 stays 90s. Hours are not gathered into days, and the fraction of 1.5 is dropped.
    struct Case {
        std::optional<double> seconds;
        bool hold;
        const char* text;
    } cases[] = {
        {60, false, "for 1m"},     {90, false, "for 90s"},   {120, false, "for 2m"},
        {3600, false, "for 1h"},   {3660, false, "for 61m"}, {5400, false, "for 90m"},
        {86400, false, "for 24h"}, {1.5, false, "for 1s"},   {std::nullopt, true, "until told otherwise"}};
    for (const auto& c : cases) {
        EXPECT_EQ(RemoteControl::lasting(command(RemoteVerb::boost, c.seconds, c.hold)), c.text);
    }
}

TEST(RemoteControlTest, ChecksComeInOrder) {
    RemoteFixture f;
    f.harness.settings->setRemoteControl(false);
    auto off = f.remote.perform(command(RemoteVerb::status, std::nullopt));
    EXPECT_FALSE(off.ok);
    EXPECT_EQ(off.code, "disabled");

    f.harness.settings->setRemoteControl(true);
    // Without control over the fans a status is still answered, with both fans in it; a command
    // that would change them gets "no_control".
    f.harness.service->controllable = false;
    auto status = f.remote.perform(command(RemoteVerb::status, std::nullopt));
    EXPECT_TRUE(status.ok);
    ASSERT_TRUE(status.status);
    EXPECT_EQ(status.status->fans.size(), 2u);
    auto refused = f.remote.perform(command(RemoteVerb::auto_, std::nullopt));
    EXPECT_EQ(refused.code, "no_control");

    // A driver that keeps the fans to itself: its own sentence, which says what to turn on.
    f.harness.service->unavailableReason =
        "The kernel\xE2\x80\x99s SMC driver offers no fan speed to set on this machine.";
    refused = f.remote.perform(command(RemoteVerb::auto_, std::nullopt));
    EXPECT_EQ(refused.code, "no_control");
    EXPECT_EQ(refused.message, f.harness.service->unavailableReason);
}

TEST(RemoteControlTest, VerbsCallTheModelAndDescribeTheResult) {
    RemoteFixture f;
    auto boost = f.remote.perform(command(RemoteVerb::boost));
    EXPECT_TRUE(boost.ok);
    EXPECT_EQ(boost.message, "Every fan to maximum, for 1m.");
    // Asserted, because the lines below read through both optionals.
    ASSERT_TRUE(boost.status && boost.status->lease);
    EXPECT_EQ(boost.status->lease->kind, "boost");
    EXPECT_EQ(boost.status->lease->remaining, 60);

    // No fan is named, so the speed goes to every fan.
    auto set = command(RemoteVerb::set);
    set.rpm = 2400;
    auto held = f.remote.perform(set);
    EXPECT_EQ(held.message, "Holding every fan at 2,400 RPM, for 1m.");
    EXPECT_EQ(f.model->mode(), SheetModel::Mode::constant);

    auto preset = command(RemoteVerb::preset, 600);
    preset.presetID = "Cool";
    EXPECT_EQ(f.remote.perform(preset).message, "Cool, for 10m.");
    preset.presetID = "cool"; // only the canonical raw value, as the grammar sends it
    EXPECT_EQ(f.remote.perform(preset).message, "Norlo does not know that preset.");

    // The speed is left out: the command is answered with a sentence and not with a default speed.
    auto noSpeed = command(RemoteVerb::set);
    EXPECT_EQ(f.remote.perform(noSpeed).message, "That command named no speed.");

    auto back = f.remote.perform(command(RemoteVerb::auto_, std::nullopt));
    EXPECT_EQ(back.message, "Every fan is back on the system.");
    // Auto for every fan ends the timed hold as well as the mode; a lease left behind would still
    // be counting down over fans already handed back.
    EXPECT_FALSE(f.model->lease().has_value());
    EXPECT_EQ(f.model->mode(), SheetModel::Mode::automatic);
}

// Each answer says what happened to which fan, and the status what is held: never "this fan" among two,
// never only "Held speed" or "Held preset".
TEST(RemoteControlTest, RepliesSayWhatWhichFanWasGiven) {
    test::LanguageGuard english("en");
    // One fixture serves the whole test, so each command starts from what the one before it left
    // held.
    RemoteFixture f; // two fans: Left fan (0), Right fan (1)
    const auto status = [&f] { return f.remote.perform(command(RemoteVerb::status, std::nullopt)).message; };
    // Carries the full text into the failure message, which a bare true or false would not show.
    const auto starts = [](const std::string& text, const std::string& start) {
        return ::testing::AssertionResult(text.starts_with(start)) << text;
    };

    auto one = command(RemoteVerb::set, 60);
    one.rpm = 2400;
    one.fan = 1;
    EXPECT_EQ(f.remote.perform(one).message, "Holding Right fan at 2,400 RPM, for 1m.");
    EXPECT_TRUE(starts(status(), "Holding 2,400 RPM, 60s left."));
    auto tooFast = command(RemoteVerb::set, std::nullopt, true);
    tooFast.rpm = 12000;
    tooFast.fan = 0;
    // 12,000 is above the fan's top speed of 6,200, so the reply gives the speed held and the
    // speed asked for.
    EXPECT_EQ(f.remote.perform(tooFast).message,
              "Holding Left fan at 6,200 RPM, the nearest it allows to 12,000 RPM, until told otherwise.");

    auto preset = command(RemoteVerb::preset, std::nullopt, true);
    preset.presetID = "Cool";
    EXPECT_EQ(f.remote.perform(preset).message, "Cool, until told otherwise.");
    EXPECT_TRUE(starts(status(), "Holding the preset Cool, until told otherwise."));

    auto back = command(RemoteVerb::auto_, std::nullopt);
    back.fan = 0;
    EXPECT_EQ(f.remote.perform(back).message, "Left fan is back on the system.");
    // The first auto named a single fan, so this one, naming none, is needed before the status can
    // say that the system decides every fan.
    f.remote.perform(command(RemoteVerb::auto_, std::nullopt));
    EXPECT_TRUE(starts(status(), "The system decides every fan\u2019s speed. Norlo is only reporting."));
}

TEST(RemoteControlTest, HandMadeValuesAreRefusedBeforeAnythingChanges) {
    RemoteFixture f;
    auto noLength = command(RemoteVerb::boost, std::nullopt, false);
    auto reply = f.remote.perform(noLength);
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.code, "refused");
    EXPECT_FALSE(f.model->lease().has_value()); // no lease that would be described as "for 0s"

    auto wrongFan = command(RemoteVerb::set);
    wrongFan.rpm = 3000;
    // There are two fans, 0 and 1, so 5 is past the end and the -1 below is before the start.
    wrongFan.fan = 5;
    EXPECT_EQ(f.remote.perform(wrongFan).code, "refused");
    auto wrongAuto = command(RemoteVerb::auto_, std::nullopt);
    wrongAuto.fan = -1;
    EXPECT_EQ(f.remote.perform(wrongAuto).code, "refused");
    EXPECT_FALSE(f.model->lease().has_value());

    // A finite number, but far beyond any length a lease could count.
    auto huge = command(RemoteVerb::set, 1e300);
    huge.rpm = 3000;
    EXPECT_EQ(f.remote.perform(huge).code, "refused");
    auto nanSpeed = command(RemoteVerb::set);
    // NaN compares false with every number, so a plain test for too low or too high would let it
    // through.
    nanSpeed.rpm = std::nan("");
    EXPECT_EQ(f.remote.perform(nanSpeed).code, "refused");
}

TEST(RemoteControlTest, StatusDuringABoostCountsWholeSecondsUp) {
    RemoteFixture f;
    f.remote.perform(command(RemoteVerb::boost, 90));
    // The remaining time is set by hand on a copy of the lease and put back, so the test need not
    // wait for a fraction of a second to appear.
    auto lease = *f.model->lease();
    lease.remaining = 41.2;
    f.model->setLease(lease);
    // The control temperature follows, by its sensor.
    EXPECT_EQ(f.remote.perform(command(RemoteVerb::status, std::nullopt)).message,
              "Every fan at maximum, 42s left. Control temperature: CPU die average, 68\u00B0C.");
    // A boost with no end replaces the timed one, and the countdown leaves the sentence.
    f.remote.perform(command(RemoteVerb::boost, std::nullopt, true));
    EXPECT_EQ(f.remote.perform(command(RemoteVerb::status, std::nullopt)).message,
              "Every fan at maximum, until told otherwise. Control temperature: CPU die average, 68\u00B0C.");
}

// The status tells each fan's truth when the fans differ: a fan handed back, or one that refused, is said
// to be with the system in the sentence and in its own record, the held one with its target; with every
// fan handed back, nothing is said to hold.
TEST(RemoteControlTest, StatusTellsWhatEachFanDoes) {
    using Fan = RemoteStatus::Fan;
    struct Case {
        const char* what;
        std::vector<RemoteCommand> commands;
        std::optional<int> refusing; // a fan whose writes the hardware refuses
        std::string sentence;        // how the status begins
        std::vector<std::optional<std::string>> states;
        std::vector<std::optional<double>> targets;
    };
    // Holds with no time limit, so that no countdown appears in the expected sentences; an empty
    // fan means every fan.
    auto set = [](double rpm, std::optional<int> fan) {
        auto c = command(RemoteVerb::set, std::nullopt, true);
        c.rpm = rpm;
        c.fan = fan;
        return c;
    };
    auto handBack = [](std::optional<int> fan) {
        auto c = command(RemoteVerb::auto_, std::nullopt);
        c.fan = fan;
        return c;
    };
    const std::string held(Fan::held), system(Fan::withTheSystem);
    // In the second row both fans are set to 3000 and fan 0 is handed back, so the sentence names
    // each fan and only fan 1 keeps a target. Handing back both, one at a time, has to read the
    // same as never having held them.
    const Case cases[] = {
        {"both held",
         {set(3000, std::nullopt)},
         std::nullopt,
         "Holding 3,000 RPM, until told otherwise.",
         {held, held},
         {3000, 3000}},
        {"left handed back",
         {set(3000, std::nullopt), handBack(0)},
         std::nullopt,
         "Right fan holds 3,000 RPM regardless of temperature. Left fan is with the system.",
         {system, held},
         {std::nullopt, 3000}},
        {"both handed back, one by one",
         {set(3000, std::nullopt), handBack(0), handBack(1)},
         std::nullopt,
         "The system decides every fan\u2019s speed. Norlo is only reporting.",
         {system, system},
         {std::nullopt, std::nullopt}},
        {"the right fan refused the hold",
         {set(2500, std::nullopt)},
         1,
         "Holding 2,500 RPM, until told otherwise. Right fan is with the system.",
         {held, system},
         {2500, std::nullopt}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RemoteFixture f;
        if (c.refusing) {
            // Only the target write of that one fan fails; its other writes and the other fan's go
            // through. The index is copied into the callback, which the service keeps beyond this
            // block.
            f.harness.service->failWith =
                [fan = *c.refusing](const test::FanCall& call) -> std::optional<FanControlError> {
                if (call.fanIndex == fan && call.kind == test::FanCall::Kind::setTarget) {
                    return FanControlError::permissionDenied();
                }
                return std::nullopt;
            };
        }
        // Inside this loop the name command is the list's element and hides the function; after
        // the loop it means the function again. The replies are not checked, since in the last row
        // the command is partly refused.
        for (const auto& command : c.commands) {
            f.remote.perform(command);
        }
        auto reply = f.remote.perform(command(RemoteVerb::status, std::nullopt));
        EXPECT_TRUE(reply.message.starts_with(c.sentence)) << reply.message;
        ASSERT_TRUE(reply.status);
        // Asserted before the loop, which indexes the fans by the number of expected states.
        ASSERT_EQ(reply.status->fans.size(), c.states.size());
        for (std::size_t i = 0; i < c.states.size(); ++i) {
            EXPECT_EQ(reply.status->fans[i].state, c.states[i]) << i;
            EXPECT_EQ(reply.status->fans[i].target, c.targets[i]) << i;
        }
        // A reader of the records as they were (no state, no target) still reads them.
        auto old = reply.status->toJson();
        // Both keys are taken out to give the older shape of the record, which must still parse;
        // the full record must come back equal to the one that was written.
        for (auto& fan : old["fans"]) {
            fan.erase("state");
            fan.erase("target");
        }
        EXPECT_TRUE(RemoteStatus::fromJson(old));
        EXPECT_EQ(RemoteStatus::fromJson(reply.status->toJson()), reply.status);
    }
}

// A Mac without fans quotes no fan target.
TEST(RemoteControlTest, AMacWithoutFansQuotesNoTarget) {
    test::LanguageGuard english{std::string("en")};
    // The fake service reports an empty list of fans, which is different from fans that cannot be
    // controlled.
    test::ModelHarness harness(std::make_shared<test::FakeFanService>(std::vector<FanInfo>{}));
    harness.settings->setRemoteControl(true);
    auto model = harness.make();
    RemoteControl remote{*model, harness.settings.get()};
    // The mode is set on the model directly, so a held mode exists with no fan to hold, and the
    // sentence must still not mention a speed.
    for (auto mode : {SheetModel::Mode::automatic, SheetModel::Mode::constant, SheetModel::Mode::sensor}) {
        model->setMode(mode);
        auto reply = remote.perform(command(RemoteVerb::status, std::nullopt));
        EXPECT_TRUE(reply.message.starts_with("This Mac has no fans. Norlo only reports its temperatures."))
            << reply.message;
        EXPECT_EQ(reply.message.find("RPM"), std::string::npos) << reply.message;
    }
}

// The reply says what the fans were actually given: a speed outside their range is held at the nearest one
// they allow, and a write they refused is a refusal, never "Holding".
TEST(RemoteControlTest, SetRepliesWithTheSpeedActuallyHeld) {
    RemoteFixture f; // fans from 1,200 to 6,200 RPM
    struct Case {
        double rpm;
        const char* message;
    } cases[] = {
        {2400, "Holding every fan at 2,400 RPM, for 1m."},
        {12000, "Holding every fan at 6,200 RPM, the nearest the fans allow to 12,000 RPM, for 1m."},
        {0, "Holding every fan at 1,200 RPM, the nearest the fans allow to 0 RPM, for 1m."},
    };
    // A speed out of range is moved to the nearest end and still counts as success: 0 becomes
    // 1,200 and 12,000 becomes 6,200. Only then does the sentence add what was asked for.
    for (const auto& c : cases) {
        auto set = command(RemoteVerb::set);
        set.rpm = c.rpm;
        auto reply = f.remote.perform(set);
        EXPECT_TRUE(reply.ok) << c.rpm;
        EXPECT_EQ(reply.message, c.message);
    }
}

TEST(RemoteControlTest, AWriteTheFansRefusedIsReportedAsAFailure) {
    RemoteFixture f;
    // Every write fails with the same reason, so the reply gives that reason once and names no
    // fan.
    f.harness.service->failWith = [](const test::FanCall&) -> std::optional<FanControlError> {
        return FanControlError::smcError("F0Md IOKit 0xe00002ed");
    };
    struct Case {
        RemoteVerb verb;
        std::optional<double> rpm;
    } cases[] = {{RemoteVerb::set, 3000}, {RemoteVerb::boost, std::nullopt}};
    // Taken as a whole reply, so the comparison below covers the status record and any lease as
    // well as the sentence.
    const auto before = f.remote.perform(command(RemoteVerb::status, std::nullopt));
    for (const auto& c : cases) {
        auto cmd = command(c.verb, std::nullopt, true);
        cmd.rpm = c.rpm;
        auto reply = f.remote.perform(cmd);
        EXPECT_FALSE(reply.ok);
        EXPECT_EQ(reply.code, "refused");
        EXPECT_EQ(reply.message, "The fans did not take that command: F0Md IOKit 0xe00002ed.");
        // Nothing armed: the status reads as before, hold and all.
        EXPECT_EQ(f.remote.perform(command(RemoteVerb::status, std::nullopt)), before);
    }
    // Once the fans accept writes again the command succeeds, so a refusal leaves nothing behind
    // that blocks the next one.
    f.harness.service->failWith = nullptr;
    auto set = command(RemoteVerb::set);
    set.rpm = 3000;
    EXPECT_TRUE(f.remote.perform(set).ok);
}

// The reply names the fans that took a command and those that did not, with each one's reason.
TEST(RemoteControlTest, APartlyRefusedCommandSaysWhichFansTookIt) {
    RemoteFixture f;
    f.harness.service->failWith = [](const test::FanCall& call) -> std::optional<FanControlError> {
        if (call.kind == test::FanCall::Kind::setTarget && call.fanIndex == 1) {
            return FanControlError::smcError("F1Tg IOKit 0xe00002ed");
        }
        return std::nullopt;
    };
    auto set = command(RemoteVerb::set, std::nullopt, true);
    set.rpm = 3000;
    auto reply = f.remote.perform(set);
    // One refusing fan is enough to make the reply a failure, yet the hold on the other fan stays,
    // as the status and the modes below show.
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.code, "refused");
    EXPECT_EQ(reply.message, "Left fan took that command; Right fan did not: F1Tg IOKit 0xe00002ed.");
    EXPECT_TRUE(f.remote.perform(command(RemoteVerb::status, std::nullopt))
                    .message.starts_with("Holding 3,000 RPM, until told otherwise. "));
    // Fan 0 keeps its constant speed and fan 1, which refused, is on automatic, so the model does
    // not claim to hold a fan that it could not set.
    EXPECT_EQ(f.model->fanModes(),
              (std::vector<SheetModel::Mode>{SheetModel::Mode::constant, SheetModel::Mode::automatic}));

    // Each fan its own reason.
    f.harness.service->failWith = [](const test::FanCall& call) -> std::optional<FanControlError> {
        // The fan's index is in the text, so the reasons differ and the reply has to list them fan
        // by fan instead of giving one for all.
        return FanControlError::smcError("F" + std::to_string(call.fanIndex) + "Md IOKit 0xe00002ed");
    };
    reply = f.remote.perform(command(RemoteVerb::boost));
    EXPECT_EQ(reply.message,
              "The fans did not take that command: Left fan: F0Md IOKit 0xe00002ed; Right fan: "
              "F1Md IOKit 0xe00002ed.");
}

} // namespace
