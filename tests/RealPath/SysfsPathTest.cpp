// Real fans through the kernel's SMC drivers, end to end, inside the private namespace of
// run-in-namespace.sh --no-emu: a fake tree of one driver's layout (NORLO_FAKE_LAYOUT, applesmc up to 7.2
// when unset) stands for /sys (NORLO_SYSFS_ROOT), a stand-in firmware moves each forced fan towards its
// target, the helper runs as root from its unit, and the application and the command line run as the
// unprivileged user. The cases build on each other.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "NorloSMC/HelperLayout.h"
#include "NorloSMC/SysfsRoot.h"
#include "NorloSMC/UnixSocket.h"
#include "RealPath/RealPathMachine.h"
#include "support/FakeSysfs.h"
#include "support/RootOnly.h"
#include "support/WaitUntil.h"

using namespace norlo;
using namespace std::chrono_literals;
using test::FakeSysfs;
using Layout = FakeSysfs::Layout;

namespace {

constexpr unsigned stranger = 65533;

Layout layoutUnderTest() {
    const char* named = std::getenv("NORLO_FAKE_LAYOUT");
    return named ? FakeSysfs::parse(named).value_or(Layout::applesmcPlatform) : Layout::applesmcPlatform;
}

class SysfsPathTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        auto m = test::RealPathMachine::fromEnvironment();
        if (!m) {
            return;
        }
        machine = std::make_unique<test::RealPathMachine>(std::move(*m));
        layout = layoutUnderTest();
        std::string root = machine->scratch() + "/machine";
        if (layout == Layout::macsmcHwmon) {
            // Apple silicon: sensors by the device tree's names, none of them the CPU's; a third fan whose
            // minimum reads 0, which Norlo must leave to the system.
            tree = std::make_unique<FakeSysfs>(FakeSysfs::make(
                layout, root,
                {{1200, 6200, 1800, "Fan 1"}, {1300, 6500, 1900, "Fan 2"}, {0, 4000, 0, "Fan 3"}},
                {{"NAND Flash Temperature", "61000"},
                 {"Battery Hotspot Temperature", "31000"},
                 {"WiFi/BT Module Temperature", "47500"}}));
            FakeSysfs::deviceTreeModel(root, "Apple MacBook Pro (14-inch, M1 Pro, 2021)");
        } else {
            tree = std::make_unique<FakeSysfs>(FakeSysfs::make(
                layout, root, {{1200, 6200, 1800, "Left side   "}, {1300, 6500, 1900, "Right side  "}},
                {{"TB0T", "31000"}, {"TC0P", "61000"}, {"TG0P", "47500"}, {"Ts0P", "30250"}}));
            FakeSysfs::appleVendor(root);
            FakeSysfs::productName(root, "MacBookPro11,3");
        }
        // The helper is started by the stand-in systemctl, which passes the root on; the user's programs get
        // it in their environment.
        ::setenv(SysfsRoot::variable, root.c_str(), 1);
        machine->setUserVariable(SysfsRoot::variable, root);
        startSystemBus();
        firmware = std::thread([] {
            while (!stopFirmware) {
                {
                    // A step reads each fan's speed and writes the next one through the same temporary
                    // file the test uses: under the lock, so that a pause never meets a step half done,
                    // which would write over (or rename away) what the test has just put.
                    std::lock_guard stepping(firmwareStep);
                    if (!pauseFirmware) {
                        tree->step(400);
                    }
                }
                std::this_thread::sleep_for(100ms);
            }
        });
    }
    // A system bus of the namespace's own, where a stand-in for logind can say that the machine woke.
    static void startSystemBus() {
        const std::string daemon = "/usr/bin/dbus-daemon";
        if (::access(daemon.c_str(), X_OK) != 0) {
            return;
        }
        const std::string config = machine->scratch() + "/system-bus.conf";
        const std::string socket = machine->scratch() + "/system-bus";
        std::ofstream(config)
            << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
               "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
               "<busconfig><type>system</type><listen>unix:path="
            << socket
            << "</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow user=\"*\"/>"
               "<allow own=\"*\"/><allow send_destination=\"*\"/><allow eavesdrop=\"true\"/>"
               "</policy></busconfig>\n";
        auto started = test::Process::start({daemon, "--config-file=" + config, "--nofork", "--nopidfile"},
                                            {}, machine->scratch() + "/system-bus");
        if (!started || !test::waitUntil([&] { return ::access(socket.c_str(), F_OK) == 0; })) {
            return;
        }
        bus.emplace(std::move(*started));
        busAddress = "unix:path=" + socket;
        machine->setUserVariable("DBUS_SYSTEM_BUS_ADDRESS", busAddress);
    }
    static void TearDownTestSuite() {
        app.reset();
        bus.reset();
        stopFirmware = true;
        if (firmware.joinable()) {
            firmware.join();
        }
        tree.reset();
        machine.reset();
    }
    void SetUp() override {
        NORLO_ROOT_CASE_NEEDS(machine,
                              "runs only inside tests/RealPath/run-in-namespace.sh --no-emu, as root");
    }

    static test::RealPathMachine& m() { return *machine; }
    static bool macsmc() { return layout == Layout::macsmcHwmon; }
    static long file(const std::string& name) { return tree->number(name).value_or(-1); }
    static long target(int n) { return file(tree->targetFile(n)); }
    // Whether the helper left fan n forced, as the driver's files tell it: the manual file, or for
    // macsmc_hwmon a target inside the fan's range (0 hands the fan back).
    static bool held(int n) {
        if (macsmc()) {
            return target(n) > 0;
        }
        return file(tree->manualFile(n)) == 1;
    }
    // The file of the sensor the fans follow: the CPU proximity sensor, or on Apple silicon the hottest.
    static std::string controlFile() { return macsmc() ? "temp1_input" : "temp2_input"; }
    static bool waitUntilHandedBack(std::initializer_list<int> fans) {
        return eventually(
            [&] { return std::none_of(fans.begin(), fans.end(), [](int n) { return held(n); }); });
    }
    static bool waitForFile(const std::string& name, long value, long tolerance = 0) {
        return test::waitUntil([&] { return std::labs(file(name) - value) <= tolerance; });
    }
    static nlohmann::json status() {
        auto r = m().norlo({"status", "--json"});
        EXPECT_EQ(r.status, 0) << r.err;
        auto parsed = nlohmann::json::parse(r.out, nullptr, false);
        EXPECT_TRUE(parsed.is_object()) << r.out;
        return parsed.is_object() ? parsed : nlohmann::json::object();
    }
    // A condition the application or the helper brings about, waited for with a hang guard only.
    template <typename Condition> static bool eventually(Condition condition) {
        auto deadline = std::chrono::steady_clock::now() + test::processHangGuard;
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(50ms);
        }
        return true;
    }
    // "norlo <words>" until the application takes it (it may still be finding the helper again).
    static test::ProcessResult norloUntilTaken(std::vector<std::string> words) {
        test::ProcessResult r;
        eventually([&] {
            r = m().norlo(words);
            return r.status == 0;
        });
        return r;
    }
    static std::string humanStatus() { return m().norlo({"status"}).out; }
    static bool helperLogHas(const std::string& text) {
        return eventually([&] { return m().helperLog().find(text) != std::string::npos; });
    }
    static std::optional<pid_t> helperPid() {
        auto shown = m().systemctl({"show", HelperLayout::unitName, "-p", "MainPID"});
        long pid = std::atol(shown.out.substr(shown.out.find('=') + 1).c_str());
        return pid > 0 ? std::optional<pid_t>(pid_t(pid)) : std::nullopt;
    }
    static bool appAlive() {
        bool alive = app && app->running();
        EXPECT_TRUE(alive) << "the application ended: " << m().appErrors("app");
        return alive;
    }
    // A line to the helper's socket from another user: the reply, or "" when it cannot even connect.
    static std::string lineFromStranger(const std::string& line) {
        int pipeFds[2];
        if (::pipe(pipeFds) != 0) {
            return "pipe failed";
        }
        pid_t child = ::fork();
        if (child == 0) {
            ::close(pipeFds[0]);
            std::string reply;
            if (::setgroups(0, nullptr) == 0 && ::setgid(stranger) == 0 && ::setuid(stranger) == 0) {
                int fd = UnixSocket::connect(HelperLayout::standard().socketPath);
                // The daemon may refuse and close before the line is sent: its answer is read all the same.
                if (fd >= 0 && UnixSocket::setTimeouts(fd, 5)) {
                    UnixSocket::sendAll(fd, line + "\n");
                    char c = 0;
                    while (reply.size() < 200 && UnixSocket::receiveExact(fd, &c, 1) && c != '\n') {
                        reply += c;
                    }
                }
            } else {
                reply = "could not become the stranger";
            }
            [[maybe_unused]] auto n = ::write(pipeFds[1], reply.data(), reply.size());
            ::_exit(0);
        }
        ::close(pipeFds[1]);
        std::string reply;
        char buffer[256];
        ssize_t n;
        while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) {
            reply.append(buffer, size_t(n));
        }
        ::close(pipeFds[0]);
        int wstatus = 0;
        ::waitpid(child, &wstatus, 0);
        return reply;
    }

    static inline std::unique_ptr<test::RealPathMachine> machine;
    static inline Layout layout = Layout::applesmcPlatform;
    static inline std::unique_ptr<FakeSysfs> tree;
    static inline std::thread firmware;
    static inline std::atomic<bool> stopFirmware{false};
    // While set, the stand-in firmware leaves the fans' speed files alone.
    static inline std::atomic<bool> pauseFirmware{false};
    static inline std::mutex firmwareStep;
    // Pauses the stand-in firmware once no step of it is under way.
    static void pauseTheFirmware() {
        std::lock_guard stepping(firmwareStep);
        pauseFirmware = true;
    }
    static inline std::optional<test::Process> app;
    static inline std::optional<test::Process> bus;
    static inline std::string busAddress;
};

TEST_F(SysfsPathTest, TheHelperRunsAsRootOnTheDriversFiles) {
    auto r = m().installHelper();
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    ASSERT_TRUE(m().waitForHelper()) << "the daemon did not start listening; its log:\n" << m().helperLog();
    auto log = m().helperLog();
    EXPECT_NE(log.find(macsmc() ? "3 fans" : "2 fans"), std::string::npos) << log;
    // The driver's own fan names stay available to the log.
    EXPECT_NE(log.find(macsmc() ? "fan1_label: fan 0 is \"Fan 1\"" : "fan1_label: fan 0 is \"Left side\""),
              std::string::npos)
        << log;
}

TEST_F(SysfsPathTest, StatusNamesTheFansAndTheControlTemperature) {
    auto started = m().startApp("app");
    ASSERT_TRUE(started);
    app.emplace(std::move(*started));
    ASSERT_TRUE(m().waitForApp(*app)) << m().appErrors("app");
    nlohmann::json s;
    ASSERT_TRUE(test::waitUntil(
        [&] {
            s = status();
            return s.contains("control") && s.contains("hottest");
        },
        std::chrono::seconds(120)))
        << s.dump();
    ASSERT_EQ(s["fans"].size(), macsmc() ? 3u : 2u) << s.dump();
    EXPECT_EQ(s["fans"][0].value("max", 0.0), 6200);
    EXPECT_EQ(s["fans"][1].value("max", 0.0), 6500);
    EXPECT_NEAR(s["fans"][0].value("rpm", 0.0), double(file("fan1_input")), 400) << s.dump();
    EXPECT_FALSE(s.contains("simulated")) << s.dump();
    if (macsmc()) {
        // No CPU sensor in this device tree: the hottest reading steers, by its own name.
        EXPECT_EQ(s["hottest"].value("sensor", ""), "NAND Flash Temperature") << s.dump();
        EXPECT_EQ(s["control"].value("sensor", ""), "NAND Flash Temperature") << s.dump();
        EXPECT_EQ(s["control"].value("c", 0.0), 61.0) << s.dump();
        // The fan whose minimum reads 0 is only monitored, and the note says why.
        EXPECT_EQ(s["fans"][2].value("monitored", false), true) << s.dump();
        EXPECT_NE(s.value("note", "").find("Fan 3 is only monitored"), std::string::npos) << s.dump();
    } else {
        EXPECT_EQ(s["fans"][0].value("name", ""), "Left fan");
        EXPECT_EQ(s["fans"][1].value("name", ""), "Right fan");
        EXPECT_EQ(s["hottest"].value("sensor", ""), "CPU proximity") << s.dump(); // TC0P
        EXPECT_EQ(s["control"].value("sensor", ""), "CPU proximity") << s.dump();
        EXPECT_EQ(s["control"].value("c", 0.0), 61.0) << s.dump();
        EXPECT_FALSE(s.contains("note")) << s.dump();
    }
    auto text = m().norlo({"status"});
    EXPECT_NE(text.out.find(macsmc() ? "Control temperature: NAND Flash Temperature, 61"
                                     : "Control temperature: CPU proximity, 61"),
              std::string::npos)
        << text.out;
}

TEST_F(SysfsPathTest, SetHoldsTheFansThroughTheHelperAndClampsToTheirMaximum) {
    if (!appAlive()) {
        return;
    }
    auto r = m().norlo({"set", "--rpm", "3000", "--hold"});
    ASSERT_EQ(r.status, 0) << r.err << m().appErrors("app") << m().helperLog();
    EXPECT_TRUE(held(1));
    EXPECT_EQ(target(1), 3000);
    EXPECT_TRUE(waitForFile("fan1_input", 3000)) << "the fan did not reach its target";
    if (macsmc()) {
        EXPECT_EQ(target(3), 0) << "the fan whose minimum reads 0 was written";
    }

    r = m().norlo({"set", "--rpm", "9000", "--fan", "0", "--hold"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(target(1), 6200);
    EXPECT_TRUE(held(1));
}

// A resume told by logind's signal: the SMC forgot the held fan (the stand-in makes it so), and the
// application, hearing the signal, has the helper force it again at its speed.
TEST_F(SysfsPathTest, AfterAResumeTheHeldFansAreForcedAgain) {
    if (macsmc()) {
        GTEST_SKIP() << "macsmc_hwmon's forcing is the driver's own state, which plain files cannot hold";
    }
    // tools/setup installs dbus-daemon: under CI the case runs, or fails.
    NORLO_ROOT_CASE_NEEDS(!busAddress.empty(), "no dbus-daemon to run a system bus with");
    if (!appAlive()) {
        return;
    }
    ASSERT_TRUE(held(1));
    tree->forgetModes();
    ASSERT_FALSE(held(1));
    auto logind = test::Process::start({NORLO_LOGIND_STANDIN, busAddress}, {}, m().scratch() + "/logind");
    ASSERT_TRUE(logind);
    EXPECT_TRUE(test::waitUntil([] { return held(1) && held(2); }, std::chrono::seconds(120)))
        << m().appErrors("app") << m().helperLog();
    EXPECT_EQ(target(1), 6200);
    EXPECT_NE(m().appErrors("app").find("resumed from suspend"), std::string::npos) << m().appErrors("app");
}

TEST_F(SysfsPathTest, AutoHandsTheFansBackToTheFirmware) {
    if (!appAlive()) {
        return;
    }
    auto r = m().norlo({"auto"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(held(1));
    EXPECT_FALSE(held(2));
    EXPECT_EQ(status().value("mode", ""), "auto");
}

// The socket is opened to everyone for this case, so that only the daemon's own check of its peer stands
// between a stranger and the fans.
TEST_F(SysfsPathTest, AStrangerIsRefusedByTheDaemonAndNothingIsWritten) {
    const std::string socket = HelperLayout::standard().socketPath;
    struct stat st {};
    ASSERT_EQ(::stat(socket.c_str(), &st), 0);
    ASSERT_EQ(::chmod(socket.c_str(), 0666), 0);
    long output = target(1);
    std::string reply = lineFromStranger("set 0 4000");
    ::chmod(socket.c_str(), st.st_mode & 07777);
    EXPECT_EQ(reply, "err not permitted");
    EXPECT_FALSE(held(1));
    EXPECT_EQ(target(1), output);
    EXPECT_NE(m().helperLog().find("refused a connection from another user"), std::string::npos);
}

// Apple silicon: fan_control switched off while a fan is held. The driver refuses every write, the hand-back
// too: the refusal is said, the fan reported as still held, and once fan_control is on again Norlo hands it
// back by itself.
TEST_F(SysfsPathTest, AHandBackRefusedForWantOfFanControlIsReported) {
    if (!macsmc()) {
        GTEST_SKIP() << "fan_control is macsmc_hwmon's";
    }
    if (!appAlive()) {
        return;
    }
    auto r = m().norlo({"set", "--rpm", "2500", "--fan", "0", "--hold"});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_TRUE(held(1));
    tree->setFanControl(false);
    r = m().norlo({"auto"});
    EXPECT_EQ(r.status, 5) << r.out << r.err;
    EXPECT_NE((r.out + r.err).find("still held at the last speed set"), std::string::npos) << r.out << r.err;
    EXPECT_TRUE(held(1));
    // The next poll finds fan_control off, and the note says what to turn on.
    nlohmann::json s;
    EXPECT_TRUE(test::waitUntil([&] {
        s = status();
        return s.value("note", "").find("fan_control") != std::string::npos;
    })) << s.dump();
    EXPECT_EQ(s["fans"][0].value("forced", false), true) << s.dump();
    EXPECT_NE(m().appErrors("app").find("was not handed back to the system"), std::string::npos)
        << m().appErrors("app");
    EXPECT_NE(m().helperLog().find("fan_control is off, so the fan stays forced"), std::string::npos)
        << m().helperLog();

    tree->setFanControl(true);
    EXPECT_TRUE(test::waitUntil([] { return !held(1); }, std::chrono::seconds(120)))
        << "not handed back once fan_control was on again";
    EXPECT_TRUE(test::waitUntil([] { return !status()["fans"][0].value("forced", false); }));
}

// A speed no fan can turn at (the driver's overflow, a negative) is no reading: the status keeps a real one.
TEST_F(SysfsPathTest, ASpeedNoFanCanTurnAtIsNotShown) {
    if (!appAlive()) {
        return;
    }
    pauseTheFirmware();
    const long left = file("fan1_input");
    int marker = 1701;
    for (const char* garbage : {"9223372036854775807\n", "-5000\n"}) {
        tree->put("fan1_input", garbage);
        // The right fan's speed marks a poll made after the garbage was in place.
        tree->put("fan2_input", std::to_string(++marker) + "\n");
        ASSERT_TRUE(eventually([&] { return status()["fans"][1].value("rpm", 0.0) == marker; }));
        double shown = status()["fans"][0].value("rpm", -1.0);
        EXPECT_GE(shown, 0) << garbage;
        EXPECT_LE(shown, 2 * 6200) << garbage;
    }
    tree->put("fan1_input", std::to_string(left) + "\n");
    pauseFirmware = false;
}

// A driver file whose read never returns (a FIFO in its place) stops neither the safety revert nor the
// command line: the status answers, and at 99 °C the fans held at their minimum go back to the system.
TEST_F(SysfsPathTest, AHungDriverFileStopsNeitherTheRevertNorTheCommandLine) {
    if (!appAlive()) {
        return;
    }
    auto r = m().norlo({"set", "--rpm", "0", "--hold"});
    ASSERT_EQ(r.status, 0) << r.err << m().appErrors("app");
    EXPECT_TRUE(held(1));
    const std::string hung = tree->path("temp3_input"); // neither the control sensor nor the hottest
    std::filesystem::remove(hung);
    ASSERT_EQ(::mkfifo(hung.c_str(), 0444), 0);
    EXPECT_EQ(m().norlo({"status"}).status, 0);
    tree->put(controlFile(), "99000\n");
    EXPECT_TRUE(waitUntilHandedBack({1, 2})) << m().appErrors("app");
    EXPECT_EQ(status().value("mode", ""), "auto");
    std::filesystem::remove(hung);
    tree->put("temp3_input", "47500\n");
    tree->put(controlFile(), "61000\n");
    // Cool again before the next command, or the revert would take that one back too.
    ASSERT_TRUE(eventually([] { return status()["hottest"].value("c", 0.0) == 61.0; }));
}

// A command the hardware refuses changes nothing, and the reply says which fans took it.
TEST_F(SysfsPathTest, ARefusedCommandChangesNothingAndSaysWhichFansTookIt) {
    if (macsmc()) {
        GTEST_SKIP() << "the fans' names and a refused target are those of applesmc's layouts";
    }
    if (!appAlive()) {
        return;
    }
    ASSERT_EQ(m().norlo({"auto"}).status, 0);
    const std::string before = humanStatus();
    // The right fan's target refuses: the left fan takes the hold, the right one goes back to the system.
    ::chmod(tree->path(tree->targetFile(2)).c_str(), 0444);
    auto r = m().norlo({"set", "--rpm", "3000", "--hold"});
    EXPECT_EQ(r.status, 5) << r.out << r.err;
    EXPECT_NE(r.err.find("Left fan took that command; Right fan did not: not permitted by the SMC."),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(held(1));
    EXPECT_FALSE(held(2));
    EXPECT_TRUE(humanStatus().starts_with("Held speed, until told otherwise. ")) << humanStatus();

    // Both refuse: nothing is armed, and a refused boost after it changes nothing either. With no target
    // writable the driver may already have been found to offer no speeds (exit 4); either way the refusal
    // changes nothing.
    ASSERT_EQ(m().norlo({"auto"}).status, 0);
    ::chmod(tree->path(tree->targetFile(1)).c_str(), 0444);
    const std::string summary = before.substr(0, before.size() - 1);
    for (std::vector<std::string> words :
         {std::vector<std::string>{"set", "--rpm", "3000", "--hold"}, std::vector<std::string>{"boost"}}) {
        r = m().norlo(words);
        EXPECT_TRUE(r.status == 5 || r.status == 4) << words[0] << r.out << r.err;
        if (r.status == 5) {
            EXPECT_NE(r.err.find("The fans did not take that command: not permitted by the SMC."),
                      std::string::npos)
                << r.err;
        }
        EXPECT_TRUE(humanStatus().starts_with(summary)) << words[0] << humanStatus();
        EXPECT_FALSE(held(1));
        EXPECT_FALSE(held(2));
    }
    ::chmod(tree->path(tree->targetFile(1)).c_str(), 0644);
    ::chmod(tree->path(tree->targetFile(2)).c_str(), 0644);
    // Writable again: the next look finds the speeds settable, and the cases after this one command.
    EXPECT_TRUE(eventually([&] { return humanStatus() == before; })) << humanStatus();
}

// The SMC restarted and its fans came back on Auto: Norlo notices (two read-backs apart) and holds them
// again, and the status still says what is true.
TEST_F(SysfsPathTest, AHoldTheHardwareLostIsPutBack) {
    if (macsmc()) {
        GTEST_SKIP() << "macsmc_hwmon shows no mode to read back, and its target file keeps the target";
    }
    if (!appAlive()) {
        return;
    }
    auto r = m().norlo({"set", "--rpm", "3000", "--hold"});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_TRUE(held(1));
    tree->forgetModes();
    EXPECT_TRUE(eventually([] { return held(1) && held(2); })) << m().appErrors("app");
    EXPECT_EQ(target(1), 3000);
    EXPECT_TRUE(humanStatus().starts_with("Held speed, until told otherwise. ")) << humanStatus();
    ASSERT_EQ(m().norlo({"auto"}).status, 0);
}

TEST_F(SysfsPathTest, StoppingTheHelperHandsTheFansBack) {
    if (!appAlive()) {
        return;
    }
    auto r = m().norlo({"set", "--rpm", "2500", "--hold"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(held(1));
    EXPECT_TRUE(held(2));

    auto stop = m().systemctl({"stop", HelperLayout::unitName});
    ASSERT_EQ(stop.status, 0) << stop.err;
    EXPECT_FALSE(held(1));
    EXPECT_FALSE(held(2));
    auto log = m().helperLog();
    EXPECT_NE(log.find("stopping on TERM; 2 fans handed back to the system"), std::string::npos) << log;
    auto shown = m().systemctl({"show", HelperLayout::unitName, "--property=ActiveState,Result"});
    EXPECT_EQ(shown.out, "ActiveState=inactive\nResult=success\n");
}

// Once the application has quit, the helper watches the heat itself: at the safety cutoff it hands the
// fans held at their minimum back to the system. Quitting on SIGTERM saves and ends as ever.
TEST_F(SysfsPathTest, AfterTheApplicationQuitsTheHelperWatchesTheHeat) {
    if (!appAlive()) {
        return;
    }
    ASSERT_EQ(m().systemctl({"start", HelperLayout::unitName}).status, 0);
    ASSERT_TRUE(m().waitForHelper());
    auto r = norloUntilTaken({"set", "--rpm", "0", "--hold"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(held(1));
    app->signal(SIGTERM);
    EXPECT_EQ(app->wait(), 0) << m().appErrors("app");
    app.reset();
    EXPECT_TRUE(held(1)) << "held after the quit, as the user left it";
    tree->put(controlFile(), "99000\n");
    EXPECT_TRUE(helperLogHas("the control temperature reached 99.0 \xC2\xB0"
                             "C with no application watching; 2 fans handed back to "
                             "the system"))
        << m().helperLog();
    EXPECT_TRUE(waitUntilHandedBack({1, 2}));
    tree->put(controlFile(), "61000\n");
}

// A helper killed outright never hands back itself: its unit does, through the same executable's
// hand-back role, after the daemon ended however it ended.
TEST_F(SysfsPathTest, AKilledHelpersFansGoBackThroughItsUnit) {
    ASSERT_TRUE(m().waitForHelper());
    // As root, as the installer's questions come: no application is needed to hold a fan.
    int fd = UnixSocket::connect(HelperLayout::standard().socketPath);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(UnixSocket::setTimeouts(fd, 30) && UnixSocket::sendAll(fd, "set 0 2500\nset 1 2500\n"));
    ASSERT_TRUE(eventually([] { return held(1) && held(2); }));
    UnixSocket::close(fd);
    auto pid = helperPid();
    ASSERT_TRUE(pid);
    ::kill(*pid, SIGKILL);
    EXPECT_TRUE(waitUntilHandedBack({1, 2})) << m().helperLog();
    EXPECT_TRUE(helperLogHas("norlo-helper: hand-back: 2 fans handed back to the system\n"))
        << m().helperLog();
}

// A helper that starts while fans are held (one killed before it that nothing cleaned up after) takes
// them as its own, and its stop hands them back.
TEST_F(SysfsPathTest, ARestartedHelperHandsBackTheFansItFoundHeld) {
    if (macsmc()) {
        GTEST_SKIP() << "macsmc_hwmon shows no mode: its helper hands every fan back when it starts";
    }
    tree->put(tree->manualFile(1), "1\n");
    ASSERT_EQ(m().systemctl({"start", HelperLayout::unitName}).status, 0);
    ASSERT_TRUE(helperLogHas("found 1 fan held at a fixed speed")) << m().helperLog();
    ASSERT_EQ(m().systemctl({"stop", HelperLayout::unitName}).status, 0);
    EXPECT_FALSE(held(1));
    EXPECT_TRUE(helperLogHas("stopping on TERM; 1 fan handed back to the system")) << m().helperLog();
}

} // namespace
