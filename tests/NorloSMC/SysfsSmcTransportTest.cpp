// The SMC over fake trees of the kernel's SMC drivers: what the fan service and the helper's key
// sequences see, and what they leave in the files.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "NorloSMC/FanControlError.h"
#include "NorloSMC/HelperClient.h"
#include "NorloSMC/RealFanService.h"
#include "NorloSMC/SMCConnection.h"
#include "NorloSMC/SysfsRoot.h"
#include "NorloSMC/SysfsSmcTransport.h"
#include "NorloSMC/SystemInfo.h"
#include "support/FakeSysfs.h"
#include "support/TempDir.h"
#include "support/WaitUntil.h"

using namespace norlo;
using test::FakeSysfs;

namespace {

const std::vector<FakeSysfs::Fan> twoFans = {{1200, 6200, 2000, "Left side  "},
                                             {1300, 6500, 2100, "Right side "}};
const std::vector<FakeSysfs::Temperature> someTemperatures = {
    {"TC0P", "52500"}, {"TB0T", "31000"}, {"TG0P", "48250"}};

FanControlError failureOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const FanControlError& e) {
        return e;
    }
    ADD_FAILURE() << "nothing thrown";
    return FanControlError::smcError("");
}

// A fake tree, the connection over it, and every line the transport logged. Writes can be made to fail
// with an errno, as the kernel refuses them.
struct SysfsMachine {
    test::TempDir root;
    FakeSysfs tree;
    std::vector<std::string> log;
    std::map<std::string, int> refusedWrites; // file name → errno
    std::vector<std::string> writes;          // file names written, in order
    std::unique_ptr<SMCConnection> smc;

    explicit SysfsMachine(const std::vector<FakeSysfs::Fan>& fans,
                          const std::vector<FakeSysfs::Temperature>& temperatures = someTemperatures,
                          std::optional<bool> appleSiliconFanControl = std::nullopt)
        : tree(appleSiliconFanControl
                   ? FakeSysfs::appleSilicon(root.path(), fans, temperatures, *appleSiliconFanControl)
                   : FakeSysfs::applesmc(root.path(), fans, temperatures)) {
        open();
    }

    void open() {
        auto device = SysfsSmcDevice::find(root.path());
        if (!device)
            return;
        auto files = SysfsSmcTransport::Files::system();
        auto write = files.write;
        files.write = [this, write](const std::string& path, const std::string& contents) {
            std::string name = std::filesystem::path(path).filename();
            if (auto it = refusedWrites.find(name); it != refusedWrites.end())
                return it->second;
            writes.push_back(name);
            return write(path, contents);
        };
        smc = SMCConnection::open(std::make_unique<SysfsSmcTransport>(
            std::move(*device), files, [this](const std::string& line) { log.push_back(line); }));
    }

    bool logged(const std::string& text) const {
        return std::any_of(log.begin(), log.end(), [&](const auto& l) { return l.find(text) != l.npos; });
    }
    std::optional<double> value(const std::string& key) const {
        auto r = smc->read(key);
        return r ? r->value() : std::nullopt;
    }
};

TEST(SysfsSmcTransportTest, FansAreDiscoveredFromTheDriversFiles) {
    struct Case {
        std::vector<FakeSysfs::Fan> fans;
        std::vector<FanInfo> expected;
    } cases[] = {
        {twoFans, {{0, "Left fan", "F0Ac", 1200, 6200}, {1, "Right fan", "F1Ac", 1300, 6500}}},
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

TEST(SysfsSmcTransportTest, ReadsSpeedsModesAndTemperatureKeysByTheirLabels) {
    SysfsMachine m(twoFans);
    ASSERT_TRUE(m.smc);
    EXPECT_EQ(m.value("F1Ac"), 2100);
    EXPECT_EQ(m.value("F0Md"), 0);
    EXPECT_EQ(m.value("F0Tg"), 2000);
    EXPECT_EQ(m.value("TC0P"), 52.5); // millidegrees
    EXPECT_EQ(m.value("TG0P"), 48.25);
    auto keys = m.smc->allKeys();
    EXPECT_EQ(m.value("#KEY"), double(keys.size()));
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "TB0T"), 1);
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "Ftst"), 0);
    // The driver's fan names reach the log, trimmed.
    EXPECT_TRUE(m.logged("fan1_label: fan 0 is \"Left side\"")) << ::testing::PrintToString(m.log);

    // The speed follows the file.
    m.tree.put("fan1_input", "3456\n");
    EXPECT_EQ(m.value("F0Ac"), 3456);
}

// The fan service on an Intel Mac's driver: no "TCMz", so the hottest CPU sensor is the control
// temperature, and every labelled temperature is in the sensor list under its catalogue name.
TEST(SysfsSmcTransportTest, TheFanServiceReadsTheMachineThroughTheDriver) {
    SysfsMachine m(twoFans, {{"TC0P", "52500"}, {"TC0D", "57000"}, {"TB0T", "31000"}});
    ASSERT_TRUE(m.smc);
    test::TempDir dir;
    HelperClient helper(dir.file("no-daemon.sock"));
    RealFanService::Environment env;
    env.isRoot = [] { return false; };
    env.helper = &helper;
    env.pause = [](double) {};
    env.physicalCores = [] { return std::optional<int>(2); };
    auto service = RealFanService::make(std::move(m.smc), env);
    ASSERT_TRUE(service);
    EXPECT_EQ(service->fans().size(), 2u);
    EXPECT_EQ(service->readRPM(1), 2100);
    EXPECT_EQ(service->readTemperature(), 57.0);
    std::vector<std::string> names;
    for (const auto& reading : service->sensors())
        names.push_back(reading.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Battery TS_MAX", "CPU die", "CPU proximity"}));
    EXPECT_FALSE(service->controlUnavailableReason());
    EXPECT_FALSE(service->canControl()); // no helper listening
}

TEST(SysfsSmcTransportTest, BadFilesReadAsMissingAndAreLoggedOnce) {
    SysfsMachine m(twoFans,
                   {{"TC0P", "52500"}, {std::nullopt, "40000"}, {"TB0T", "warm"}, {"TW0P", "40000"}});
    ASSERT_TRUE(m.smc);
    auto keys = m.smc->allKeys();
    // No label, no key: the sensor is left out and the others keep their places.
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

TEST(SysfsSmcTransportTest, TheFanKeySequencesDriveManualAndOutput) {
    SysfsMachine m(twoFans);
    ASSERT_TRUE(m.smc);
    RealFanService::writeTarget(0, 3000, *m.smc);
    EXPECT_EQ(m.tree.number("fan1_manual"), 1);
    EXPECT_EQ(m.tree.number("fan1_output"), 3000);
    EXPECT_EQ(m.tree.number("fan2_manual"), 0);
    EXPECT_EQ(m.value("F0Md"), 1);
    m.tree.step();
    EXPECT_EQ(m.value("F0Ac"), 3000);

    // Beyond the fan's range: the file gets the range's end, never more.
    RealFanService::writeTarget(0, 9000, *m.smc);
    EXPECT_EQ(m.tree.number("fan1_output"), 6200);
    RealFanService::writeTarget(1, 10.4, *m.smc);
    EXPECT_EQ(m.tree.number("fan2_output"), 1300);

    // Handing back: mode 0; the wake switch this SMC does not have is passed over quietly.
    RealFanService::writeAuto(0, *m.smc);
    RealFanService::releaseWake(0, RealFanService::discoverFans(*m.smc), *m.smc);
    EXPECT_EQ(m.tree.number("fan1_manual"), 0);
    m.tree.step(5000);
    EXPECT_EQ(m.value("F0Ac"), 1200);
}

TEST(SysfsSmcTransportTest, KeysTheDriverCannotWriteAreRefusedAsTheSmcRefusesThem) {
    SysfsMachine m(twoFans);
    ASSERT_TRUE(m.smc);
    EXPECT_EQ(failureOf([&] { m.smc->write("Ftst", std::vector<uint8_t>{1}); }),
              FanControlError::smcError("key Ftst not writable at 1 bytes"));
    EXPECT_EQ(failureOf([&] { m.smc->write("F0Ac", 3000.0f); }),
              FanControlError::smcRefused("F0Ac", SysfsSmcTransport::readOnlyKeyResult));
    EXPECT_EQ(failureOf([&] { m.smc->write("TC0P", 1.0f); }),
              FanControlError::smcRefused("TC0P", SysfsSmcTransport::readOnlyKeyResult));
    EXPECT_THROW(m.smc->write("F0Md", std::vector<uint8_t>{2}), FanControlError);
    EXPECT_TRUE(m.writes.empty()) << ::testing::PrintToString(m.writes);
}

TEST(SysfsSmcTransportTest, RefusedWritesGiveTheirErrorAndNothingMoreIsWritten) {
    struct Case {
        const char* refused;
        int error;
        FanControlError expected;
        std::vector<std::string> written;
    } cases[] = {
        // Without root: the kernel refuses the mode, and the target is never tried.
        {"fan1_manual", EACCES, FanControlError::permissionDenied(), {}},
        {"fan1_manual", EIO, FanControlError::smcError("F0Md IOKit 0xe00002ed"), {}},
        {"fan1_output", EIO, FanControlError::smcError("F0Tg IOKit 0xe00002ed"), {"fan1_manual"}},
    };
    for (const auto& c : cases) {
        SysfsMachine m(twoFans);
        ASSERT_TRUE(m.smc);
        m.refusedWrites[c.refused] = c.error;
        EXPECT_EQ(failureOf([&] { RealFanService::writeTarget(0, 3000, *m.smc); }), c.expected) << c.refused;
        EXPECT_EQ(m.writes, c.written) << c.refused;
        EXPECT_EQ(m.tree.number("fan1_output"), 2000);
        EXPECT_TRUE(m.logged(std::string(c.refused) + ": cannot write")) << ::testing::PrintToString(m.log);
        EXPECT_TRUE(m.logged("(errno " + std::to_string(c.error) + ")")) << ::testing::PrintToString(m.log);
    }
}

TEST(SysfsSmcTransportTest, AReadOnlyOutputIsRefusedEvenForRoot) {
    SysfsMachine m(twoFans);
    ASSERT_TRUE(m.smc);
    ::chmod(m.tree.path("fan1_output").c_str(), 0444);
    EXPECT_EQ(failureOf([&] { RealFanService::writeTarget(0, 3000, *m.smc); }),
              FanControlError::permissionDenied());
    EXPECT_EQ(m.tree.number("fan1_output"), 2000);
    EXPECT_TRUE(m.logged("fan1_output: cannot write 3000: Permission denied (errno 13)"))
        << ::testing::PrintToString(m.log);
}

TEST(SysfsSmcTransportTest, AppleSiliconFansAreSetThroughTheirTargetWhenTheDriverAllowsIt) {
    const std::vector<FakeSysfs::Temperature> named = {{"CPU Performance Core 1", "61000"},
                                                       {"Tg05", "45000"}};
    SysfsMachine on(twoFans, named, true);
    ASSERT_TRUE(on.smc);
    EXPECT_FALSE(on.smc->fanControlUnavailable());
    EXPECT_EQ(RealFanService::discoverFans(*on.smc).size(), 2u);
    // A sensor the driver names in words is read under a key of its own, its name in the log.
    EXPECT_EQ(on.value("Tx01"), 61.0);
    EXPECT_EQ(on.value("Tg05"), 45.0);
    EXPECT_TRUE(on.logged("\"CPU Performance Core 1\" is read as Tx01"));

    RealFanService::writeTarget(1, 4000, *on.smc);
    EXPECT_EQ(on.tree.number("fan2_target"), 4000);
    EXPECT_EQ(on.value("F1Md"), 1);
    on.tree.step(5000);
    EXPECT_EQ(on.value("F1Ac"), 4000);
    RealFanService::writeAuto(1, *on.smc);
    EXPECT_EQ(on.tree.number("fan2_target"), 0); // 0 hands the fan back to the firmware
    EXPECT_EQ(on.value("F1Md"), 0);

    SysfsMachine off(twoFans, named, false);
    ASSERT_TRUE(off.smc);
    auto why = off.smc->fanControlUnavailable();
    ASSERT_TRUE(why);
    EXPECT_NE(why->find("fan_control=1"), std::string::npos) << *why;
    EXPECT_EQ(failureOf([&] { RealFanService::writeTarget(0, 3000, *off.smc); }),
              FanControlError::permissionDenied());
    RealFanService::writeAuto(0, *off.smc); // nothing was taken, so nothing to hand back
    EXPECT_TRUE(off.writes.empty()) << ::testing::PrintToString(off.writes);
    EXPECT_EQ(off.value("F0Ac"), 2000);
}

TEST(SysfsSmcTransportTest, TheDriverIsFoundUnderTheRootAndApplesmcComesFirst) {
    test::TempDir empty;
    EXPECT_FALSE(SysfsSmcDevice::find(empty.path()));

    test::TempDir both;
    FakeSysfs::appleSilicon(both.path(), twoFans, {}, true);
    auto silicon = SysfsSmcDevice::find(both.path());
    ASSERT_TRUE(silicon);
    EXPECT_EQ(silicon->driver, SysfsSmcDevice::Driver::appleSiliconHwmon);
    FakeSysfs::applesmc(both.path(), twoFans, {});
    auto intel = SysfsSmcDevice::find(both.path() + "/");
    ASSERT_TRUE(intel);
    EXPECT_EQ(intel->driver, SysfsSmcDevice::Driver::applesmc);
    EXPECT_EQ(intel->folder, both.path() + "/sys/devices/platform/applesmc.768");

    // Another driver's hwmon entry is not an SMC.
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
    auto tree = FakeSysfs::applesmc(root.path(), twoFans, someTemperatures);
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
    FakeSysfs::applesmc(root.path(), twoFans, someTemperatures);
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
