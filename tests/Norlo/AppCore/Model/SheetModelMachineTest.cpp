// What the model says and does about the machine beyond availability: the band's note, fans it must leave to
// the system, a hand-back the hardware refused, no steering on a temperature never read, and the fans put
// back after a suspend.
#include <gtest/gtest.h>

#include "NorloCore/Localization.h"
#include "tests/Norlo/AppCore/Model/ModelHarness.h"

namespace norlo {

using test::FakeFanService;
using test::FanCall;
using test::ModelHarness;
using Mode = SheetModel::Mode;

namespace {

std::optional<FanControlError> refuseAuto(const FanCall& call) {
    if (call.kind == FanCall::Kind::setAuto) {
        return FanControlError::smcError("F0Md IOKit 0xe00002c7");
    }
    return std::nullopt;
}

} // namespace

TEST(SheetModelMachine, TheBandsNoteSaysWhatMattersMost) {
    ModelHarness h;
    auto model = h.make();
    EXPECT_FALSE(model->controlNote()); // all is well: nothing to say

    h.service->leftToSystem[1] =
        "its minimum speed reads 0, and the kernel\xE2\x80\x99s driver would stop it "
        "instead of handing it back";
    EXPECT_EQ(model->controlNote(),
              "Right fan is only monitored: its minimum speed reads 0, and the kernel\xE2\x80"
              "\x99s driver would stop it instead of handing it back.");
    h.service->unavailableReason =
        "The kernel\xE2\x80\x99s SMC driver offers no fan speed to set on this machine.";
    EXPECT_EQ(model->controlNote(), *h.service->unavailableReason);
    h.service->note =
        "These readings are simulated: this machine has no applesmc or macsmc_hwmon driver, and "
        "Norlo drives real fans only on Intel and Apple-silicon Macs that have one.";
    EXPECT_EQ(model->controlNote(), *h.service->note);
}

TEST(SheetModelMachine, AFanLeftToTheSystemIsNeverWritten) {
    ModelHarness h;
    h.service->leftToSystem[0] = "the kernel\xE2\x80\x99s driver offers no speed to set for it";
    auto model = h.make();
    model->setGlobalMode(Mode::constant);
    model->returnToAuto();
    for (const auto& call : h.service->calls()) {
        EXPECT_NE(call.fanIndex, 0) << "fan 0 was written";
    }
    EXPECT_FALSE(h.service->calls().empty()); // the other fan was commanded
}

// fan_control switched off while a fan is held: the hand-back is refused, the fan is reported as held, the
// band says so, and once the driver takes it the fan is handed back by the availability check.
TEST(SheetModelMachine, ARefusedHandBackIsReportedAndTriedAgain) {
    ModelHarness h;
    auto model = h.make();
    model->setGlobalMode(Mode::constant);
    h.service->failWith = refuseAuto;
    h.service->unavailableReason =
        "The kernel\xE2\x80\x99s SMC driver keeps the fans to itself: load macsmc_hwmon "
        "with fan_control=1 to let Norlo set their speeds.";
    model->returnToAuto();
    EXPECT_EQ(model->stuckFans(), (std::set<int>{0, 1}));
    auto note = model->controlNote();
    ASSERT_TRUE(note);
    EXPECT_NE(note->find("still held at the last speed set: Left fan and Right fan."), std::string::npos)
        << *note;
    EXPECT_NE(note->find("fan_control=1"), std::string::npos) << *note;

    // Switched on again: the next availability check hands both back.
    h.service->failWith = nullptr;
    h.service->unavailableReason.reset();
    for (int i = 0; i < SheetModel::availabilityTicks; ++i) {
        SheetModelProbe::tick(*model, test::snapshot(50, {2000, 2000}));
    }
    EXPECT_TRUE(model->stuckFans().empty());
    EXPECT_FALSE(model->controlNote());
}

// No temperature read yet: nothing is steered on a made-up one, and the summary says there is no reading.
TEST(SheetModelMachine, NothingIsSteeredBeforeATemperatureIsRead) {
    auto fake = std::make_shared<FakeFanService>();
    fake->temperature.reset();
    ModelHarness h(fake);
    auto model = h.make();
    EXPECT_FALSE(model->hasTemperature());
    model->setMode(Mode::sensor);
    model->setFanModes({Mode::sensor, Mode::sensor});
    h.service->clearRecord();
    for (int i = 0; i < 3; ++i) {
        SheetModelProbe::tick(*model, test::snapshot(std::nullopt, {2000, 2000}));
    }
    EXPECT_TRUE(h.service->calls().empty());
    EXPECT_EQ(model->summary(),
              "Fan speed follows CPU die average, which has given no reading yet, so the system "
              "keeps the fans.");
    EXPECT_TRUE(std::isnan(model->history().temp.back()));

    SheetModelProbe::tick(*model, test::snapshot(55, {2000, 2000}));
    EXPECT_TRUE(model->hasTemperature());
    EXPECT_FALSE(h.service->calls().empty());
}

// A resume: held fans are written again at once, steered fans on the next tick, fans with the system not at
// all.
TEST(SheetModelMachine, AResumeWritesTheFansUnderCommandAgain) {
    ModelHarness h;
    auto model = h.make();
    model->setFanModes({Mode::constant, Mode::automatic});
    model->setFanTargets({3000, 2500});
    h.service->clearRecord();
    model->systemResumed();
    EXPECT_EQ(h.service->calls(), (std::vector<FanCall>{test::target(0, 3000)}));
}

} // namespace norlo
