// The SMC over fake trees of the kernel's SMC drivers, in each of their layouts: what the fan service and
// the helper's key sequences see, what they leave in the files, and how the drivers' refusals come back.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "NorloCore/SensorGroup.h"
#include "NorloSMC/FanControlError.h"
#include "NorloSMC/HelperClient.h"
#include "NorloSMC/HelperServer.h"
#include "NorloSMC/RealFanService.h"
#include "NorloSMC/SMCConnection.h"
#include "NorloSMC/SysfsRoot.h"
#include "NorloSMC/SysfsSmcTransport.h"
#include "NorloSMC/SystemInfo.h"
#include "support/FakeSysfs.h"
#include "support/FanControlFailure.h"
#include "support/TempDir.h"
#include "support/WaitUntil.h"

using namespace norlo;
using test::FakeSysfs;
using Layout = FakeSysfs::Layout;

namespace {

const std::vector<FakeSysfs::Temperature> someTemperatures = {
    {"TC0P", "52500"}, {"TB0T", "31000"}, {"TG0P", "48250"}};
// macsmc_hwmon labels sensors with the device tree's names; one has no label at all.
const std::vector<FakeSysfs::Temperature> namedTemperatures = {{"NAND Flash Temperature", "41750"},
                                                               {"Battery Hotspot Temperature", "33000"},
                                                               {"WiFi/BT Module Temperature", "38500"},
                                                               {std::nullopt, "36000"}};

// A fake tree of one layout, the connection over it with the drivers' own checks on every write, and every
// line the transport logged.
struct SysfsMachine {
    test::TempDir root;
    FakeSysfs tree;
    std::vector<std::string> log;
    double suspended = 0; // the machine's suspended seconds, as the transport reads them
    std::unique_ptr<SMCConnection> smc;

    SysfsMachine(Layout layout, const std::vector<FakeSysfs::Fan>& fans,
                 const std::vector<FakeSysfs::Temperature>& temperatures, bool fanControl = true)
        : tree(FakeSysfs::make(layout, root.path(), fans, temperatures, fanControl)) {
        open();
    }
    explicit SysfsMachine(const std::vector<FakeSysfs::Fan>& fans,
                          const std::vector<FakeSysfs::Temperature>& temperatures = someTemperatures)
        : SysfsMachine(Layout::applesmcPlatform, fans, temperatures) {}

    void open() {
        smc.reset();
        auto device = SysfsSmcDevice::find(root.path());
        if (!device)
            return;
        smc = SMCConnection::open(
            std::make_unique<SysfsSmcTransport>(std::move(*device), tree.driverFiles(&suspended),
                                                [this](const std::string& line) { log.push_back(line); }));
    }
    bool logged(const std::string& text) const {
        return std::any_of(log.begin(), log.end(), [&](const auto& l) { return l.find(text) != l.npos; });
    }
    std::optional<double> value(const std::string& key) const {
        auto r = smc->read(key);
        return r ? r->value() : std::nullopt;
    }
    // The files the driver was asked to change, in order.
    std::vector<std::string> written() const {
        std::vector<std::string> files;
        for (const auto& [file, text] : tree.stores)
            files.push_back(file + "=" + text);
        return files;
    }
};

class EveryLayoutTest : public ::testing::TestWithParam<Layout> {};

TEST_P(EveryLayoutTest, TheDriverIsFoundAndItsFansDiscovered) {
    const auto temperatures = GetParam() == Layout::macsmcHwmon ? namedTemperatures : someTemperatures;
    SysfsMachine m(GetParam(), test::twoSysfsFans, temperatures);
    auto device = SysfsSmcDevice::find(m.root.path());
    ASSERT_TRUE(device);
    EXPECT_EQ(std::filesystem::canonical(device->folder), std::filesystem::canonical(m.tree.folder()));
    ASSERT_TRUE(m.smc);
    EXPECT_EQ(
        RealFanService::discoverFans(*m.smc),
        (std::vector<FanInfo>{{0, "Left fan", "F0Ac", 1200, 6200}, {1, "Right fan", "F1Ac", 1300, 6500}}));
    EXPECT_EQ(m.value("F1Ac"), 2100);
    EXPECT_EQ(m.value("F0Md"), 0);
    EXPECT_FALSE(m.smc->fanControlUnavailable());
    // The driver's fan names reach the log, trimmed.
    EXPECT_TRUE(m.logged("fan1_label: fan 0 is \"Left side\"")) << ::testing::PrintToString(m.log);
}

TEST_P(EveryLayoutTest, SetClampAndAutoWriteTheLayoutsOwnFiles) {
    SysfsMachine m(GetParam(), test::twoSysfsFans, {});
    ASSERT_TRUE(m.smc);
    RealFanService::writeTarget(0, 3000, *m.smc);
    EXPECT_TRUE(m.tree.forced(1));
    EXPECT_FALSE(m.tree.forced(2));
    EXPECT_EQ(m.tree.number(m.tree.targetFile(1)), 3000);
    EXPECT_EQ(m.value("F0Md"), 1);
    m.tree.step(5000);
    EXPECT_EQ(m.value("F0Ac"), 3000);

    // Beyond the fan's range: the file gets the range's end, never more.
    RealFanService::writeTarget(0, 9000, *m.smc);
    EXPECT_EQ(m.tree.number(m.tree.targetFile(1)), 6200);
    RealFanService::writeTarget(1, 10.4, *m.smc);
    EXPECT_EQ(m.tree.number(m.tree.targetFile(2)), 1300);

    // Handing back: the firmware has the fans again; the wake switch no driver has is passed over quietly.
    RealFanService::writeAuto(0, *m.smc);
    RealFanService::writeAuto(1, *m.smc);
    RealFanService::releaseWake(0, RealFanService::discoverFans(*m.smc), *m.smc);
    EXPECT_FALSE(m.tree.forced(1));
    EXPECT_FALSE(m.tree.forced(2));
    EXPECT_EQ(m.value("F0Md"), 0);
    m.tree.step(5000);
    EXPECT_EQ(m.value("F0Ac"), 1200);
}

// A suspend: the SMC may have forgotten what it was told. A connection that holds fans writes them again.
TEST_P(EveryLayoutTest, AfterASuspendTheHeldFansAreForcedAgain) {
    SysfsMachine m(GetParam(), test::twoSysfsFans, {});
    ASSERT_TRUE(m.smc);
    RealFanService::writeTarget(1, 4000, *m.smc);
    m.tree.forgetModes();
    m.suspended += 600;
    m.smc->reassertAfterSuspend();
    EXPECT_TRUE(m.tree.forced(2));
    EXPECT_FALSE(m.tree.forced(1));
    EXPECT_EQ(m.tree.number(m.tree.targetFile(2)), 4000);
    // A new command after the suspend forces the fan as well, where the driver alone would not.
    m.tree.forgetModes();
    m.suspended += 600;
    RealFanService::writeTarget(1, 4200, *m.smc);
    EXPECT_TRUE(m.tree.forced(2));
    EXPECT_EQ(m.tree.number(m.tree.targetFile(2)), 4200);
}

INSTANTIATE_TEST_SUITE_P(Layouts, EveryLayoutTest, ::testing::ValuesIn(FakeSysfs::allLayouts),
                         test::LayoutName{});

// Each applesmc layout's switch with the values its driver takes and shows: the hwmon device of kernels from
// 7.3 shows 2 for a fan with the firmware and refuses 0, so a hand-back there is a 2 and a fan showing 2 is
// not held. A value the driver never shows counts as held, so that the hand-back is still written.
TEST(SysfsSmcTransportTest, TheManualSwitchTakesAndShowsEachDriversOwnValues) {
    struct Case {
        Layout layout;
        std::vector<std::string> written;                  // force fan 0, then hand it back
        std::vector<std::pair<const char*, double>> shown; // what the switch shows → "F0Md"
    } cases[] = {
        {Layout::applesmcPlatform,
         {"fan1_manual=1", "fan1_output=3000", "fan1_manual=0"},
         {{"0\n", 0}, {"1\n", 1}}},
        {Layout::applesmcAcpi,
         {"fan1_manual=1", "fan1_output=3000", "fan1_manual=0"},
         {{"0\n", 0}, {"1\n", 1}}},
        {Layout::applesmcHwmon,
         {"pwm1_enable=1", "fan1_target=3000", "pwm1_enable=2"},
         {{"2\n", 0}, {"1\n", 1}, {"0\n", 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(FakeSysfs::name(c.layout));
        SysfsMachine m(c.layout, test::twoSysfsFans, {});
        ASSERT_TRUE(m.smc);
        EXPECT_EQ(m.value("F0Md"), 0); // as the driver shows a fan nobody forced
        RealFanService::writeTarget(0, 3000, *m.smc);
        EXPECT_TRUE(m.tree.forced(1));
        RealFanService::writeAuto(0, *m.smc);
        EXPECT_EQ(m.written(), c.written);
        EXPECT_FALSE(m.tree.forced(1));
        for (const auto& [text, mode] : c.shown) {
            m.tree.put(m.tree.manualFile(1), text);
            EXPECT_EQ(m.value("F0Md"), mode) << text;
        }
    }
}

TEST(SysfsSmcTransportTest, FanCountsAndNamesFollowTheDriversFiles) {
    struct Case {
        std::vector<FakeSysfs::Fan> fans;
        std::vector<FanInfo> expected;
    } cases[] = {
        {{{1000, 4900, 1500, "Main"}}, {{0, "Fan", "F0Ac", 1000, 4900}}},
        {{{1, 2, 1, "a"}, {1, 2, 1, "b"}, {1, 2, 1, "c"}},
         {{0, "Fan 1", "F0Ac", 1, 2}, {1, "Fan 2", "F1Ac", 1, 2}, {2, "Fan 3", "F2Ac", 1, 2}}},
    };
    for (const auto& c : cases) {
        SysfsMachine m(c.fans);
        ASSERT_TRUE(m.smc);
        EXPECT_EQ(RealFanService::discoverFans(*m.smc), c.expected);
        EXPECT_EQ(m.value("FNum"), double(c.fans.size()));
    }
}

// A driver's labels reach the screen and the log with their control characters escaped: a terminal's
// escape sequence, a bell, a C1 control or a line break that would forge a log line of its own.
TEST(SysfsSmcTransportTest, LabelsAreShownAndLoggedWithControlCharactersEscaped) {
    SysfsMachine m(Layout::macsmcHwmon, {{1200, 6200, 2000, "Fan\x1b[2J\nnorlo: forged"}},
                   {{"NAND\x07 Temp\xc2\x9b", "41000"}, {"Back\\slash", "30000"}, {"Tx\x7f", "35000"}});
    ASSERT_TRUE(m.smc);
    auto names = [&] {
        std::vector<std::string> shown;
        for (const auto& key : m.smc->allKeys())
            if (auto name = m.smc->sensorName(key))
                shown.push_back(*name);
        return shown;
    }();
    EXPECT_EQ(names, (std::vector<std::string>{"NAND\\x07 Temp\\xc2\\x9b", "Back\\\\slash", "Tx\\x7f"}));
    EXPECT_TRUE(m.logged("fan 0 is \"Fan\\x1b[2J\\x0anorlo: forged\"")) << ::testing::PrintToString(m.log);
    for (const auto& line : m.log)
        EXPECT_EQ(line.find_first_of("\x07\x1b\n\x7f"), std::string::npos) << line;
}

TEST(SysfsSmcTransportTest, ReadsTemperatureKeysByTheirLabels) {
    SysfsMachine m(test::twoSysfsFans);
    ASSERT_TRUE(m.smc);
    EXPECT_EQ(m.value("F0Tg"), 2000);
    EXPECT_EQ(m.value("TC0P"), 52.5); // millidegrees
    EXPECT_EQ(m.value("TG0P"), 48.25);
    auto keys = m.smc->allKeys();
    EXPECT_EQ(m.value("#KEY"), double(keys.size()));
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "TB0T"), 1);
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "Ftst"), 0);
    EXPECT_FALSE(m.smc->sensorName("TC0P")); // an SMC key is its own name
    // The speed follows the file.
    m.tree.put("fan1_input", "3456\n");
    EXPECT_EQ(m.value("F0Ac"), 3456);
}

// macsmc_hwmon names sensors in words: each is read under a key of the transport's own, which gives back
// the driver's name; an unlabelled one is known by the driver's file name.
TEST(SysfsSmcTransportTest, SensorsTheDriverNamesInWordsKeepThoseNames) {
    SysfsMachine m(Layout::macsmcHwmon, test::twoSysfsFans, namedTemperatures);
    ASSERT_TRUE(m.smc);
    std::map<std::string, std::pair<std::string, double>> named;
    for (const auto& key : m.smc->allKeys())
        if (auto name = m.smc->sensorName(key))
            named[*name] = {key, m.value(key).value_or(-1)};
    ASSERT_EQ(named.size(), 4u) << ::testing::PrintToString(m.smc->allKeys());
    EXPECT_EQ(named["NAND Flash Temperature"].second, 41.75);
    EXPECT_EQ(named["Battery Hotspot Temperature"].second, 33.0);
    EXPECT_EQ(named["temp4"].second, 36.0);
    for (const auto& [name, entry] : named)
        EXPECT_EQ(entry.first.substr(0, 2), "T#") << name; // no SMC key family can claim them
}

RealFanService::Environment offlineEnvironment(HelperClient& helper) {
    RealFanService::Environment env;
    env.isRoot = [] { return false; };
    env.helper = &helper;
    env.pause = [](double) {};
    env.physicalCores = [] { return std::optional<int>(2); };
    return env;
}

// The fan service on an Intel Mac's driver: no "TCMz", so the hottest CPU sensor is the control temperature,
// and the status names it.
TEST(SysfsSmcTransportTest, TheFanServiceReadsAnIntelMacThroughTheDriver) {
    SysfsMachine m(test::twoSysfsFans, {{"TC0P", "52500"}, {"TC0D", "57000"}, {"TB0T", "31000"}});
    ASSERT_TRUE(m.smc);
    test::TempDir dir;
    HelperClient helper(dir.file("no-daemon.sock"));
    auto service = RealFanService::make(std::move(m.smc), offlineEnvironment(helper));
    ASSERT_TRUE(service);
    EXPECT_EQ(service->fans().size(), 2u);
    EXPECT_EQ(service->readRPM(1), 2100);
    EXPECT_EQ(service->readTemperature(), 57.0);
    EXPECT_EQ(service->sensorName(), "CPU die");
    std::vector<std::pair<std::string, std::string>> named;
    for (const auto& reading : service->sensors())
        named.emplace_back(reading.name, reading.key);
    EXPECT_EQ(named, (std::vector<std::pair<std::string, std::string>>{
                         {"Battery TS_MAX", "TB0T"}, {"CPU die", "TC0D"}, {"CPU proximity", "TC0P"}}));
    EXPECT_FALSE(service->controlUnavailableReason());
    EXPECT_FALSE(service->canControl()); // no helper listening

    // A speed the fan cannot turn at (negative, beyond twice its 6,500 RPM maximum, or the driver's
    // overflow) is no reading; zero and the highest believable speed are readings.
    struct Case {
        const char* file;
        std::optional<double> rpm;
    } speeds[] = {{"9223372036854775807\n", std::nullopt},
                  {"-5000\n", std::nullopt},
                  {"13001\n", std::nullopt},
                  {"13000\n", 13000},
                  {"0\n", 0}};
    for (const auto& c : speeds) {
        m.tree.put("fan2_input", c.file);
        EXPECT_EQ(service->readRPM(1), c.rpm) << c.file;
    }
}

// On Apple silicon every sensor keeps the driver's name, as its name and as the key charts and the history
// know it by; it is grouped by that name; with no CPU sensor listed, the hottest reading steers and is named.
TEST(SysfsSmcTransportTest, TheFanServiceKnowsAppleSiliconSensorsByTheirNames) {
    SysfsMachine m(Layout::macsmcHwmon, {{0, 5000, 0, "Fan 1"}, {1000, 5000, 1200, "Fan 2"}},
                   namedTemperatures);
    ASSERT_TRUE(m.smc);
    test::TempDir dir;
    HelperClient helper(dir.file("no-daemon.sock"));
    auto service = RealFanService::make(std::move(m.smc), offlineEnvironment(helper));
    ASSERT_TRUE(service);
    std::map<std::string, SensorReading> byName;
    for (const auto& reading : service->sensors())
        byName[reading.name] = reading;
    ASSERT_EQ(byName.size(), 4u);
    for (const auto& [name, reading] : byName) {
        EXPECT_EQ(reading.key, name);
        EXPECT_EQ(reading.shownKey(), "");
        EXPECT_EQ(SensorNaming::display(name), name);
    }
    EXPECT_EQ(SensorGroups::of(byName["Battery Hotspot Temperature"].key, "Battery Hotspot Temperature"),
              SensorGroup::battery);
    EXPECT_EQ(SensorGroups::of(byName["NAND Flash Temperature"].key, "NAND Flash Temperature"),
              SensorGroup::storage);
    // No CPU or SoC sensor in this device tree: the hottest reading steers, by its own name.
    EXPECT_EQ(service->readTemperature(), 41.75);
    EXPECT_EQ(service->sensorName(), "NAND Flash Temperature");
    // The fan whose minimum reads 0 is only monitored, and says why.
    ASSERT_EQ(service->fansLeftToSystem().size(), 1u);
    EXPECT_TRUE(service->fansLeftToSystem().contains(0));
}

TEST(SysfsSmcTransportTest, BadFilesReadAsMissingAndAreLoggedOnce) {
    SysfsMachine m(test::twoSysfsFans,
                   {{"TC0P", "52500"}, {std::nullopt, "40000"}, {"TB0T", "warm"}, {"TW0P", "40000"}});
    ASSERT_TRUE(m.smc);
    auto keys = m.smc->allKeys();
    // applesmc labels every sensor with its key: one without a label is left out, the others keep their
    // place.
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "TW0P"), 1);
    EXPECT_TRUE(m.logged("temp2_label")) << ::testing::PrintToString(m.log);

    EXPECT_FALSE(m.value("TB0T"));
    EXPECT_FALSE(m.value("TB0T"));
    auto garbage = std::count_if(m.log.begin(), m.log.end(), [](const auto& l) {
        return l.find("temp3_input: not a number: \"warm\"") != l.npos;
    });
    EXPECT_EQ(garbage, 1) << ::testing::PrintToString(m.log);

    // A fan whose files vanish reads as failed, with the file and errno in the log.
    std::filesystem::remove(m.tree.path("fan2_input"));
    EXPECT_FALSE(m.value("F1Ac"));
    EXPECT_TRUE(m.logged("fan2_input: cannot read: No such file or directory (errno 2)"));
    m.tree.put("fan2_input", "2222\n");
    EXPECT_EQ(m.value("F1Ac"), 2222);
}

TEST(SysfsSmcTransportTest, KeysTheDriverCannotWriteAreRefusedAsTheSmcRefusesThem) {
    SysfsMachine m(test::twoSysfsFans);
    ASSERT_TRUE(m.smc);
    EXPECT_EQ(test::failureOf([&] { m.smc->write("Ftst", std::vector<uint8_t>{1}); }),
              FanControlError::smcError("key Ftst not writable at 1 bytes"));
    EXPECT_EQ(test::failureOf([&] { m.smc->write("F0Ac", 3000.0f); }),
              FanControlError::smcRefused("F0Ac", SysfsSmcTransport::readOnlyKeyResult));
    EXPECT_EQ(test::failureOf([&] { m.smc->write("TC0P", 1.0f); }),
              FanControlError::smcRefused("TC0P", SysfsSmcTransport::readOnlyKeyResult));
    EXPECT_THROW(m.smc->write("F0Md", std::vector<uint8_t>{2}), FanControlError);
    EXPECT_TRUE(m.written().empty()) << ::testing::PrintToString(m.written());
}

// The drivers' refusals, each as the driver gives it: the write fails with that error, the target is never
// tried after a refused mode, a fan whose target was refused is handed back, and the file and errno are in
// the log. A failed handshake (EIO) is a device
// that stopped answering: the connection opens it again and tries that one write once more.
TEST(SysfsSmcTransportTest, RefusedWritesGiveTheirErrorAndNothingMoreIsWritten) {
    struct Case {
        Layout layout;
        const char* refused;
        int error;
        FanControlError expected;
        std::vector<std::string> written;
    } cases[] = {
        {Layout::applesmcPlatform,
         "fan1_manual",
         EIO,
         FanControlError::smcError("F0Md IOKit 0xe00002ed"),
         {"fan1_manual=1", "fan1_manual=1"}},
        {Layout::applesmcPlatform,
         "fan1_output",
         EIO,
         FanControlError::smcError("F0Tg IOKit 0xe00002ed"),
         {"fan1_manual=1", "fan1_output=3000", "fan1_output=3000", "fan1_manual=0"}},
        {Layout::applesmcHwmon,
         "pwm1_enable",
         EINVAL,
         FanControlError::smcError("F0Md IOKit 0xe00002c2"),
         {"pwm1_enable=1"}},
        {Layout::applesmcAcpi,
         "fan1_output",
         EINVAL,
         FanControlError::smcError("F0Tg IOKit 0xe00002c2"),
         {"fan1_manual=1", "fan1_output=3000", "fan1_manual=0"}},
        {Layout::macsmcHwmon,
         "fan1_target",
         EINVAL,
         FanControlError::smcError("F0Tg IOKit 0xe00002c2"),
         {"fan1_target=3000", "fan1_target=0"}},
        {Layout::applesmcHwmon, "pwm1_enable", EPERM, FanControlError::permissionDenied(), {"pwm1_enable=1"}},
        {Layout::macsmcHwmon,
         "fan1_target",
         EOPNOTSUPP,
         FanControlError::smcError("F0Tg IOKit 0xe00002c7"),
         {"fan1_target=3000", "fan1_target=0"}},
    };
    for (const auto& c : cases) {
        SysfsMachine m(c.layout, test::twoSysfsFans, {});
        ASSERT_TRUE(m.smc);
        m.tree.failing[c.refused] = c.error;
        EXPECT_EQ(test::failureOf([&] { RealFanService::writeTarget(0, 3000, *m.smc); }), c.expected)
            << c.refused;
        EXPECT_EQ(m.written(), c.written) << c.refused;
        EXPECT_EQ(m.tree.number(m.tree.targetFile(1)), 2000) << c.refused;
        EXPECT_FALSE(m.tree.forced(1)) << c.refused; // never left forced at its old target
        EXPECT_TRUE(m.logged(std::string(c.refused) + ": cannot write")) << ::testing::PrintToString(m.log);
        EXPECT_TRUE(m.logged("(errno " + std::to_string(c.error) + ")")) << ::testing::PrintToString(m.log);
    }
}

// A file without write bits is refused by the transport itself, before any write is tried: sysfs refuses it
// to root as well, while a plain file would take root's write.
TEST(SysfsSmcTransportTest, AReadOnlyTargetIsRefusedWithoutAWrite) {
    SysfsMachine m(test::twoSysfsFans);
    ASSERT_TRUE(m.smc);
    ::chmod(m.tree.path("fan1_output").c_str(), 0444);
    EXPECT_EQ(test::failureOf([&] { RealFanService::writeTarget(0, 3000, *m.smc); }),
              FanControlError::permissionDenied());
    EXPECT_EQ(m.written(), (std::vector<std::string>{"fan1_manual=1", "fan1_manual=0"})); // never the target
    EXPECT_EQ(m.tree.number("fan1_output"), 2000);
    EXPECT_TRUE(m.logged("fan1_output: cannot write 3000: Permission denied (errno 13)"))
        << ::testing::PrintToString(m.log);
}

TEST(SysfsSmcTransportTest, AppleSiliconTakesFanSpeedsOnlyWithFanControl) {
    SysfsMachine off(Layout::macsmcHwmon, test::twoSysfsFans, namedTemperatures, false);
    ASSERT_TRUE(off.smc);
    auto why = off.smc->fanControlUnavailable();
    ASSERT_TRUE(why);
    EXPECT_NE(why->find("fan_control=1"), std::string::npos) << *why;
    EXPECT_EQ(test::failureOf([&] { RealFanService::writeTarget(0, 3000, *off.smc); }),
              FanControlError::smcError("F0Md IOKit 0xe00002c7"));
    RealFanService::writeAuto(0, *off.smc); // nothing was taken, so nothing to hand back
    EXPECT_TRUE(off.written().empty()) << ::testing::PrintToString(off.written());
    EXPECT_EQ(off.value("F0Ac"), 2000);

    // On at registration, switched on later: the targets stay read-only, so there is nothing to set.
    SysfsMachine late(Layout::macsmcHwmon, test::twoSysfsFans, {}, false);
    late.tree.setFanControl(true);
    EXPECT_TRUE(late.smc->fanControlUnavailable());
}

// A fan whose minimum reads 0: 0 would be inside its range, so the driver would stop it instead of handing
// it back. It is never forced, and nothing is ever written to it.
TEST(SysfsSmcTransportTest, AnAppleSiliconFanWhoseMinimumIsZeroIsLeftToTheSystem) {
    SysfsMachine m(Layout::macsmcHwmon, {{0, 5000, 0, "Fan 1"}, {1000, 5000, 1200, "Fan 2"}}, {});
    ASSERT_TRUE(m.smc);
    ASSERT_TRUE(m.smc->fanLeftToSystem(0));
    EXPECT_NE(m.smc->fanLeftToSystem(0)->find("minimum speed reads 0"), std::string::npos);
    EXPECT_FALSE(m.smc->fanLeftToSystem(1));
    EXPECT_THROW(RealFanService::writeTarget(0, 3000, *m.smc), FanControlError);
    EXPECT_THROW(m.smc->write("F0Tg", 3000.0f), FanControlError);
    RealFanService::writeAuto(0, *m.smc); // never forced: nothing to hand back, and 0 is never written
    EXPECT_TRUE(m.written().empty()) << ::testing::PrintToString(m.written());
    EXPECT_FALSE(m.tree.forced(1));
}

// fan_control switched off while a fan is forced: the driver refuses every write, the hand-back included.
// The fan stays forced and the hand-back fails; once fan_control is on again it succeeds.
TEST(SysfsSmcTransportTest, AHandBackRefusedForWantOfFanControlLeavesTheFanForced) {
    SysfsMachine m(Layout::macsmcHwmon, test::twoSysfsFans, {});
    ASSERT_TRUE(m.smc);
    RealFanService::writeTarget(0, 3000, *m.smc);
    ASSERT_TRUE(m.tree.forced(1));
    m.tree.setFanControl(false);
    EXPECT_EQ(test::failureOf([&] { RealFanService::writeAuto(0, *m.smc); }),
              FanControlError::smcError("F0Md IOKit 0xe00002c7"));
    EXPECT_TRUE(m.tree.forced(1));
    EXPECT_EQ(m.value("F0Md"), 1);
    EXPECT_TRUE(m.logged("fan1_target")) << ::testing::PrintToString(m.log);
    m.tree.setFanControl(true);
    RealFanService::writeAuto(0, *m.smc);
    EXPECT_FALSE(m.tree.forced(1));
}

// A helper that restarted knows nothing of what its predecessor forced; its hand-back still reaches the
// driver, which hands back what it forced.
TEST(SysfsSmcTransportTest, AHandBackOnANewConnectionReleasesWhatTheDriverHolds) {
    SysfsMachine m(Layout::macsmcHwmon, test::twoSysfsFans, {});
    ASSERT_TRUE(m.smc);
    RealFanService::writeTarget(1, 4000, *m.smc);
    m.open();
    ASSERT_TRUE(m.smc);
    RealFanService::writeAuto(1, *m.smc);
    EXPECT_FALSE(m.tree.forced(2));
}

// The helper after a suspend: the fans its "set" holds are forced again at their speeds; one handed back
// stays with the system.
TEST(SysfsSmcTransportTest, TheHelperHoldsItsFansAgainAfterASuspend) {
    SysfsMachine m(Layout::macsmcHwmon, test::twoSysfsFans, {});
    ASSERT_TRUE(m.smc);
    std::vector<std::string> lines;
    HelperServer::Options options;
    options.log = [&](const std::string& line) { lines.push_back(line); };
    test::TempDir dir;
    auto server = HelperServer::make(::getuid() + 1, dir.file("helper.sock"), std::move(m.smc), options);
    ASSERT_TRUE(server);
    EXPECT_EQ(server->reassertAfterSuspend(), 0); // nothing held: nothing to do
    ASSERT_TRUE(server->perform(HelperCommand::set(0, 3000)).isOk());
    ASSERT_TRUE(server->perform(HelperCommand::set(1, 3500)).isOk());
    ASSERT_TRUE(server->perform(HelperCommand::autoMode(1)).isOk());
    m.tree.forgetModes();
    m.suspended += 3600;
    EXPECT_EQ(server->reassertAfterSuspend(), 1);
    EXPECT_TRUE(m.tree.forced(1));
    EXPECT_EQ(m.tree.number("fan1_target"), 3000);
    EXPECT_FALSE(m.tree.forced(2));
    EXPECT_EQ(lines.back(), "norlo-helper: resumed from suspend; 1 fan held at its speed again");
}

// Where the drivers are looked for: a driver with fans wins over one without (applesmc's platform folder on
// a 7.3 kernel keeps its name but no fans); another driver's hwmon entry is no SMC.
TEST(SysfsSmcTransportTest, TheDriverWithFansIsFoundUnderTheRoot) {
    test::TempDir empty;
    EXPECT_FALSE(SysfsSmcDevice::find(empty.path()));

    test::TempDir kernel73;
    FakeSysfs::make(Layout::applesmcHwmon, kernel73.path(), test::twoSysfsFans, {});
    auto candidates = SysfsSmcDevice::candidates(kernel73.path() + "/");
    ASSERT_EQ(candidates.size(), 2u);
    EXPECT_EQ(candidates[0].layout, SysfsSmcDevice::Layout::applesmcHwmon);
    EXPECT_EQ(candidates[1].layout, SysfsSmcDevice::Layout::applesmcPlatform);
    EXPECT_FALSE(candidates[1].hasFans());
    EXPECT_EQ(SysfsSmcDevice::find(kernel73.path())->layout, SysfsSmcDevice::Layout::applesmcHwmon);

    test::TempDir noFans;
    FakeSysfs::make(Layout::macsmcHwmon, noFans.path(), {}, namedTemperatures);
    auto fanless = SysfsSmcDevice::find(noFans.path());
    ASSERT_TRUE(fanless);
    EXPECT_FALSE(fanless->hasFans());

    test::TempDir other;
    std::filesystem::create_directories(other.path() + "/sys/class/hwmon/hwmon0");
    std::ofstream(other.path() + "/sys/class/hwmon/hwmon0/name") << "coretemp\n";
    EXPECT_FALSE(SysfsSmcDevice::find(other.path()));
}

// What `work` returns when run in a child process, or absent when the child did not finish: a file
// operation that blocks must fail the test, not hang it.
std::optional<std::string> inChild(const std::function<std::string()>& work) {
    int out[2];
    if (::pipe(out) != 0)
        return "no pipe";
    pid_t child = ::fork();
    if (child == 0) {
        ::close(out[0]);
        std::string text = work();
        [[maybe_unused]] auto n = ::write(out[1], text.data(), text.size());
        ::_exit(0);
    }
    ::close(out[1]);
    int status = 0;
    bool ended = test::waitUntil([&] { return ::waitpid(child, &status, WNOHANG) == child; });
    if (!ended) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
    std::string text;
    char buffer[512];
    ssize_t n;
    while ((n = ::read(out[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, size_t(n));
    ::close(out[0]);
    return ended ? std::optional<std::string>(text) : std::nullopt;
}

// A driver file whose read would never return (a FIFO nobody writes, standing in for a hung driver) fails
// that one reading at once: the scan only asks whether files exist, and a read never waits on a file.
TEST(SysfsSmcTransportTest, AFileThatWouldBlockFailsAtOnceAndNothingWaitsOnIt) {
    test::TempDir root;
    auto tree = FakeSysfs::applesmc(root.path(), test::twoSysfsFans, someTemperatures);
    for (const char* file : {"temp2_input", "fan2_label", "fan1_min"}) {
        std::filesystem::remove(tree.path(file));
        ASSERT_EQ(::mkfifo(tree.path(file).c_str(), 0644), 0) << file;
    }
    auto result = inChild([&] {
        auto device = SysfsSmcDevice::find(root.path());
        if (!device)
            return std::string("no device");
        std::vector<std::string> log;
        auto smc = SMCConnection::open(
            std::make_unique<SysfsSmcTransport>(std::move(*device), SysfsSmcTransport::Files::system(),
                                                [&](const std::string& line) { log.push_back(line); }));
        if (!smc)
            return std::string("no SMC");
        auto keys = smc->allKeys();
        auto value = [&](const char* key) {
            auto r = smc->read(key);
            auto v = r ? r->value() : std::nullopt;
            return v ? std::to_string(int(*v)) : std::string("-");
        };
        std::string values = std::to_string(std::count(keys.begin(), keys.end(), "TB0T")) + " " +
                             value("TB0T") + " " + value("TC0P") + " " + value("F0Mn") + " " + value("F1Ac");
        bool logged = std::any_of(log.begin(), log.end(), [](const std::string& l) {
            return l.find("temp2_input: cannot read: Invalid argument") != std::string::npos;
        });
        return values + (logged ? " logged" : "");
    });
    ASSERT_TRUE(result) << "a read blocked on the FIFO";
    // The sensor keeps its key (its label reads) but gives no value; the fan's minimum likewise.
    EXPECT_EQ(*result, "1 - 52 - 2100 logged");
}

// The whole machine through NORLO_SYSFS_ROOT, as the application, the helper and the command line see it.
TEST(SysfsSmcTransportTest, TheSysfsRootVariableMovesTheMachine) {
    struct stat st {};
    if (::lstat("/run/norlo-smc-emu.sock", &st) == 0)
        GTEST_SKIP() << "an SMC emulator serves this machine at its default socket";
    test::TempDir root;
    FakeSysfs::applesmc(root.path(), test::twoSysfsFans, someTemperatures);
    FakeSysfs::productName(root.path(), "MacBookPro11,3");
    std::string savedSocket = std::getenv("NORLO_SMC_SOCKET") ? std::getenv("NORLO_SMC_SOCKET") : "";
    ::unsetenv("NORLO_SMC_SOCKET");
    ::setenv(SysfsRoot::variable, (root.path() + "/").c_str(), 1);
    auto smc = SMCConnection::open();
    auto model = SystemInfo::model();
    ::unsetenv(SysfsRoot::variable);
    if (!savedSocket.empty())
        ::setenv("NORLO_SMC_SOCKET", savedSocket.c_str(), 1);
    ASSERT_TRUE(smc);
    EXPECT_EQ(RealFanService::discoverFans(*smc).size(), 2u);
    EXPECT_EQ(model, "MacBookPro11,3");
}

} // namespace

// macsmc_hwmon has no mode file: a helper started after one that was killed cannot see which fans that one
// forced. The hand-back role (and a new helper's start) hands every fan back that may be written, so none
// is left forced; a fan whose minimum reads 0 is never written, as 0 would stop it.
TEST(SysfsSmcTransportTest, OnAppleSiliconTheHandBackReachesFansAnEarlierConnectionForced) {
    SysfsMachine m(Layout::macsmcHwmon,
                   {{1200, 6200, 2000, "Fan 1"}, {1300, 6500, 2100, "Fan 2"}, {0, 4000, 0, "Fan 3"}},
                   namedTemperatures);
    ASSERT_TRUE(m.smc);
    RealFanService::writeTarget(0, 3000, *m.smc);
    ASSERT_TRUE(m.tree.forced(1));
    m.open(); // the killed helper's connection is gone, and with it what it wrote
    ASSERT_TRUE(m.smc);
    std::vector<std::string> lines;
    EXPECT_EQ(HelperServer::handBack(*m.smc, [&](const std::string& line) { lines.push_back(line); }), 0);
    EXPECT_FALSE(m.tree.forced(1));
    EXPECT_FALSE(m.tree.forced(2));
    EXPECT_EQ(m.tree.number("fan3_target"), 0) << "the fan whose minimum reads 0 was written";
    EXPECT_EQ(lines, std::vector<std::string>{"hand-back: 2 fans handed back to the system"});
}
