// The SMC transport over the drivers' stand-in: the kernel's own open, read, write and close on a tree that
// answers as each driver answers, so that what the transport writes and how a refusal comes back through
// the kernel are both seen. Needs root and /dev/fuse (the root gate).
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <future>
#include <unistd.h>

#include "NorloSMC/FanControlError.h"
#include "NorloSMC/RealFanService.h"
#include "NorloSMC/SMCConnection.h"
#include "NorloSMC/SysfsSmcTransport.h"
#include "support/DriverStandIn.h"
#include "support/FanControlFailure.h"
#include "support/RootOnly.h"
#include "support/TempDir.h"

using namespace norlo;
using test::DriverStandIn;
using test::FakeSysfs;
using Layout = FakeSysfs::Layout;

namespace {

const std::vector<FakeSysfs::Temperature> keyedTemperatures = {{"TC0P", "52500"}, {"TB0T", "31000"}};
const std::vector<FakeSysfs::Temperature> deviceTreeTemperatures = {{"NAND Flash Temperature", "41750"},
                                                                    {"Battery Hotspot Temperature", "33000"}};

// A stand-in machine of one layout and the SMC connection over it, through the kernel.
struct StandInMachine {
    test::TempDir scratch;
    DriverStandIn standIn;
    std::unique_ptr<SMCConnection> smc;

    explicit StandInMachine(Layout layout, bool fanControl = true)
        : standIn(layout, scratch.path() + "/backing", scratch.path() + "/machine", test::twoSysfsFans,
                  layout == Layout::macsmcHwmon ? deviceTreeTemperatures : keyedTemperatures, fanControl) {
        if (!standIn.ready())
            return;
        if (auto device = SysfsSmcDevice::find(standIn.mount()))
            smc = SMCConnection::open(std::make_unique<SysfsSmcTransport>(
                std::move(*device), SysfsSmcTransport::Files::system(), [](const std::string&) {}));
    }
    std::optional<double> value(const std::string& key) const {
        auto r = smc->read(key);
        return r ? r->value() : std::nullopt;
    }
    std::string shown(const std::string& file) const {
        auto text = standIn.tree().get(file);
        return text.empty() ? text : text.substr(0, text.size() - 1);
    }
};

class DriverStandInTest : public ::testing::TestWithParam<Layout> {
protected:
    void SetUp() override {
        auto why = DriverStandIn::unavailable();
        NORLO_ROOT_CASE_NEEDS(!why, why.value_or(""));
    }
};

// Forcing and handing back with the values the layout's driver takes: a hand-back the driver refused
// would leave the fan forced here.
TEST_P(DriverStandInTest, AFanIsForcedAndHandedBackWithTheDriversOwnValues) {
    StandInMachine m(GetParam());
    ASSERT_TRUE(m.standIn.ready());
    ASSERT_TRUE(m.smc);
    const FakeSysfs& tree = m.standIn.tree();
    EXPECT_EQ(m.value("F0Md"), 0);
    RealFanService::writeTarget(0, 3000, *m.smc);
    EXPECT_TRUE(tree.forced(1));
    EXPECT_EQ(m.shown(tree.targetFile(1)), "3000");
    EXPECT_EQ(m.value("F0Md"), 1);
    RealFanService::writeAuto(0, *m.smc);
    EXPECT_FALSE(tree.forced(1));
    EXPECT_EQ(m.value("F0Md"), 0);
    if (GetParam() == Layout::applesmcHwmon) {
        EXPECT_EQ(m.shown("pwm1_enable"), "2");
    }
    // A fan never forced is handed back without harm.
    RealFanService::writeAuto(1, *m.smc);
    EXPECT_FALSE(tree.forced(2));
}

// Each refusal the drivers give comes back through the kernel as its own failure, and the fan is not left
// forced at an old target.
TEST_P(DriverStandInTest, EachRefusalComesBackAsItsOwnFailure) {
    struct Case {
        const char* error;
        FanControlError expected;
    } cases[] = {
        {"EINVAL", FanControlError::smcError("F0Tg IOKit 0xe00002c2")},
        {"EIO", FanControlError::smcError("F0Tg IOKit 0xe00002ed")},
        {"EOPNOTSUPP", FanControlError::smcError("F0Tg IOKit 0xe00002c7")},
        {"EPERM", FanControlError::permissionDenied()},
    };
    StandInMachine m(GetParam());
    ASSERT_TRUE(m.standIn.ready());
    ASSERT_TRUE(m.smc);
    const std::string target = m.standIn.tree().targetFile(1);
    for (const auto& c : cases) {
        ASSERT_EQ(m.standIn.command("fail " + target + " " + c.error), 0);
        EXPECT_EQ(test::failureOf([&] { RealFanService::writeTarget(0, 3000, *m.smc); }), c.expected)
            << c.error;
        EXPECT_FALSE(m.standIn.tree().forced(1)) << c.error;
        EXPECT_NE(m.shown(target), "3000") << c.error;
    }
    // The driver answers again: the same command takes.
    ASSERT_EQ(m.standIn.command("fail " + target + " 0"), 0);
    RealFanService::writeTarget(0, 3000, *m.smc);
    EXPECT_TRUE(m.standIn.tree().forced(1));
}

// A read-only attribute refuses root too, as kernfs does; a plain file would have taken root's write.
TEST_P(DriverStandInTest, AReadOnlyTargetRefusesRootAndNothingIsForced) {
    StandInMachine m(GetParam());
    ASSERT_TRUE(m.standIn.ready());
    ASSERT_TRUE(m.smc);
    const std::string target = m.standIn.tree().targetFile(1);
    ASSERT_EQ(m.standIn.command("mode " + target + " 0444"), 0);
    int fd = ::open(m.standIn.path(target).c_str(), O_WRONLY | O_CLOEXEC);
    EXPECT_EQ(fd < 0 ? errno : 0, EACCES);
    if (fd >= 0)
        ::close(fd);
    EXPECT_EQ(test::failureOf([&] { RealFanService::writeTarget(0, 3000, *m.smc); }),
              FanControlError::permissionDenied());
    EXPECT_FALSE(m.standIn.tree().forced(1));
}

// A hung SMC: a read of a regular attribute blocks until the SMC answers, and then gives the value.
TEST_P(DriverStandInTest, AReadWaitsWhileTheSmcHangs) {
    StandInMachine m(GetParam());
    ASSERT_TRUE(m.standIn.ready());
    ASSERT_TRUE(m.smc);
    ASSERT_EQ(m.standIn.command("firmware off"), 0);
    const auto speed = m.standIn.tree().number("fan2_input");
    ASSERT_EQ(m.standIn.command("hang fan2_input"), 0);
    auto reading = std::async(std::launch::async, [&] { return m.value("F1Ac"); });
    ASSERT_TRUE(test::waitUntil([&] { return m.standIn.waiting() == 1; }));
    EXPECT_EQ(reading.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    ASSERT_EQ(m.standIn.command("answer"), 0);
    EXPECT_EQ(reading.get(), double(speed.value_or(-1)));
}

// An SMC that takes a target and silently does not keep it: the write succeeds, and the read-back shows
// the target it kept, so that only a read-back can tell.
TEST_P(DriverStandInTest, ATargetTheSmcDoesNotKeepShowsInTheReadBack) {
    StandInMachine m(GetParam());
    ASSERT_TRUE(m.standIn.ready());
    ASSERT_TRUE(m.smc);
    ASSERT_EQ(m.standIn.command("keep-targets no"), 0);
    const double before = m.value("F0Tg").value_or(-1);
    RealFanService::writeTarget(0, 3000, *m.smc);
    EXPECT_EQ(m.value("F0Tg"), before);
}

INSTANTIATE_TEST_SUITE_P(Layouts, DriverStandInTest, ::testing::ValuesIn(FakeSysfs::allLayouts),
                         test::LayoutName{});

// macsmc_hwmon with fan_control off: the targets registered read-only, and the driver refuses what gets
// through (a parameter switched off later) with EOPNOTSUPP.
TEST(DriverStandInAppleSiliconTest, WithoutFanControlNoFanIsForced) {
    auto why = DriverStandIn::unavailable();
    NORLO_ROOT_CASE_NEEDS(!why, why.value_or(""));
    for (Layout layout : {Layout::macsmcHwmon, Layout::macsmcT2}) {
        SCOPED_TRACE(FakeSysfs::name(layout));
        StandInMachine off(layout, false);
        ASSERT_TRUE(off.standIn.ready());
        ASSERT_TRUE(off.smc);
        EXPECT_TRUE(off.smc->fanControlUnavailable());
        EXPECT_THROW(RealFanService::writeTarget(0, 3000, *off.smc), FanControlError);
        EXPECT_FALSE(off.standIn.tree().forced(1));

        StandInMachine late(layout, true);
        ASSERT_TRUE(late.standIn.ready());
        ASSERT_EQ(late.standIn.command("fan-control N"), 0);
        int fd = ::open(late.standIn.path("fan1_target").c_str(), O_WRONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(::write(fd, "3000", 4) < 0 ? errno : 0, EOPNOTSUPP);
        ::close(fd);
        EXPECT_FALSE(late.standIn.tree().forced(1));
    }
}

// The stand-in's own rules: nothing is created or removed, an unknown command is refused.
TEST(DriverStandInRulesTest, TheTreeCannotBeChangedButThroughTheDriver) {
    auto why = DriverStandIn::unavailable();
    NORLO_ROOT_CASE_NEEDS(!why, why.value_or(""));
    test::TempDir scratch;
    DriverStandIn standIn(Layout::applesmcPlatform, scratch.path() + "/backing", scratch.path() + "/machine",
                          test::twoSysfsFans, keyedTemperatures);
    ASSERT_TRUE(standIn.ready());
    EXPECT_LT(::open(standIn.path("fan9_output").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644), 0);
    EXPECT_NE(::unlink(standIn.path("fan1_output").c_str()), 0);
    EXPECT_EQ(standIn.command("levitate"), EINVAL);
    EXPECT_EQ(standIn.command("fail fan1_output ENOSUCH"), EINVAL);
}

} // namespace
