// Real fans through the kernel's applesmc driver, end to end, inside the private namespace of
// run-in-namespace.sh --no-emu: a fake applesmc tree stands for /sys (NORLO_SYSFS_ROOT), a stand-in
// firmware moves each forced fan towards its target, the helper runs as root from its unit, and the
// application and the command line run as the unprivileged user. The cases build on each other.
#include <atomic>
#include <memory>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include "NorloSMC/HelperLayout.h"
#include "NorloSMC/SysfsRoot.h"
#include "NorloSMC/UnixSocket.h"
#include "RealPath/RealPathMachine.h"
#include "support/FakeSysfs.h"

using namespace norlo;
using namespace std::chrono_literals;

namespace {

constexpr unsigned stranger = 65533;

class SysfsPathTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        auto m = test::RealPathMachine::fromEnvironment();
        if (!m) {
            return;
        }
        machine = std::make_unique<test::RealPathMachine>(std::move(*m));
        std::string root = machine->scratch() + "/machine";
        tree = std::make_unique<test::FakeSysfs>(test::FakeSysfs::applesmc(
            root, {{1200, 6200, 1800, "Left side  "}, {1300, 6500, 1900, "Right side "}},
            {{"TB0T", "31000"}, {"TC0P", "61000"}, {"TG0P", "47500"}, {"Ts0P", "30250"}}));
        test::FakeSysfs::productName(root, "MacBookPro11,3");
        // The helper is started by the stand-in systemctl, which passes the root on; the user's
        // programs get it in their environment.
        ::setenv(SysfsRoot::variable, root.c_str(), 1);
        machine->setUserVariable(SysfsRoot::variable, root);
        firmware = std::thread([] {
            while (!stopFirmware) {
                tree->step(400);
                std::this_thread::sleep_for(100ms);
            }
        });
    }
    static void TearDownTestSuite() {
        app.reset();
        stopFirmware = true;
        if (firmware.joinable()) {
            firmware.join();
        }
        tree.reset();
        machine.reset();
    }
    void SetUp() override {
        if (!machine) {
            GTEST_SKIP() << "runs only inside tests/RealPath/run-in-namespace.sh --no-emu, as root";
        }
    }

    static test::RealPathMachine& m() { return *machine; }
    static long file(const std::string& name) { return tree->number(name).value_or(-1); }
    static bool waitForFile(const std::string& name, long value, std::chrono::milliseconds timeout,
                            long tolerance = 0) {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::labs(file(name) - value) > tolerance) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(20ms);
        }
        return true;
    }
    static nlohmann::json status() {
        auto r = m().norlo({"status", "--json"});
        EXPECT_EQ(r.status, 0) << r.err;
        auto parsed = nlohmann::json::parse(r.out, nullptr, false);
        EXPECT_TRUE(parsed.is_object()) << r.out;
        return parsed.is_object() ? parsed : nlohmann::json::object();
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
                if (fd >= 0 && UnixSocket::setTimeouts(fd, 5) && UnixSocket::sendAll(fd, line + "\n")) {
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
    static inline std::unique_ptr<test::FakeSysfs> tree;
    static inline std::thread firmware;
    static inline std::atomic<bool> stopFirmware{false};
    static inline std::optional<test::Process> app;
};

TEST_F(SysfsPathTest, TheHelperRunsAsRootOnTheDriversFiles) {
    auto r = m().installHelper();
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    ASSERT_TRUE(m().waitForHelper()) << "the daemon did not start listening; its log:\n" << m().helperLog();
    auto log = m().helperLog();
    EXPECT_NE(log.find("2 fans"), std::string::npos) << log;
    // The driver's own fan names stay available to the log.
    EXPECT_NE(log.find("fan1_label: fan 0 is \"Left side\""), std::string::npos) << log;
}

TEST_F(SysfsPathTest, StatusReportsTheMachinesFansAndHottestSensor) {
    auto started = m().startApp("app");
    ASSERT_TRUE(started);
    app.emplace(std::move(*started));
    ASSERT_TRUE(m().waitForApp(*app)) << m().appErrors("app");
    std::this_thread::sleep_for(1500ms); // a poll or two
    auto s = status();
    ASSERT_EQ(s["fans"].size(), 2u) << s.dump();
    EXPECT_EQ(s["fans"][0].value("name", ""), "Left fan");
    EXPECT_EQ(s["fans"][1].value("name", ""), "Right fan");
    EXPECT_EQ(s["fans"][0].value("max", 0.0), 6200);
    EXPECT_EQ(s["fans"][1].value("max", 0.0), 6500);
    EXPECT_NEAR(s["fans"][0].value("rpm", 0.0), double(file("fan1_input")), 400) << s.dump();
    ASSERT_TRUE(s.contains("hottest")) << s.dump();
    EXPECT_EQ(s["hottest"].value("sensor", ""), "CPU proximity") << s.dump(); // TC0P
    EXPECT_EQ(s["hottest"].value("c", 0.0), 61.0) << s.dump();
}

TEST_F(SysfsPathTest, SetHoldsTheFansThroughTheHelperAndClampsToTheirMaximum) {
    if (!appAlive()) {
        return;
    }
    auto r = m().norlo({"set", "--rpm", "3000", "--hold"});
    ASSERT_EQ(r.status, 0) << r.err << m().appErrors("app") << m().helperLog();
    EXPECT_EQ(file("fan1_manual"), 1);
    EXPECT_EQ(file("fan1_output"), 3000);
    EXPECT_TRUE(waitForFile("fan1_input", 3000, 10s)) << "the fan did not reach its target";

    r = m().norlo({"set", "--rpm", "9000", "--fan", "0", "--hold"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(file("fan1_output"), 6200);
    EXPECT_EQ(file("fan1_manual"), 1);
}

TEST_F(SysfsPathTest, AutoHandsTheFansBackToTheFirmware) {
    if (!appAlive()) {
        return;
    }
    auto r = m().norlo({"auto"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(file("fan1_manual"), 0);
    EXPECT_EQ(file("fan2_manual"), 0);
    EXPECT_EQ(status().value("mode", ""), "auto");
}

TEST_F(SysfsPathTest, AStrangerIsRefusedAndNothingIsWritten) {
    long output = file("fan1_output");
    std::string reply = lineFromStranger("set 0 4000");
    EXPECT_TRUE(reply.empty() || reply == "err not permitted") << reply;
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(file("fan1_manual"), 0);
    EXPECT_EQ(file("fan1_output"), output);
}

TEST_F(SysfsPathTest, StoppingTheHelperHandsTheFansBack) {
    if (!appAlive()) {
        return;
    }
    auto r = m().norlo({"set", "--rpm", "2500", "--hold"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(file("fan1_manual"), 1);
    EXPECT_EQ(file("fan2_manual"), 1);

    auto stop = m().systemctl({"stop", HelperLayout::unitName});
    ASSERT_EQ(stop.status, 0) << stop.err;
    EXPECT_EQ(file("fan1_manual"), 0);
    EXPECT_EQ(file("fan2_manual"), 0);
    auto log = m().helperLog();
    EXPECT_NE(log.find("stopping on TERM; 2 fans handed back to the system"), std::string::npos) << log;
    auto shown = m().systemctl({"show", HelperLayout::unitName, "--property=ActiveState,Result"});
    EXPECT_EQ(shown.out, "ActiveState=inactive\nResult=success\n");
}

} // namespace
