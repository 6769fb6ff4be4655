// The whole chain on the real path, run inside the private namespace of run-in-namespace.sh: the helper
// installed from a terminal and started from its unit, the application run headless as an unprivileged
// user that reads the emulated SMC directly and writes fans through the daemon, driven by the command
// line. The cases run in order and build on each other; the namespace ends every process afterwards.
#include <cmath>
#include <csignal>
#include <memory>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "NorloSMC/HelperInstall.h"
#include "RealPath/RealPathMachine.h"
#include "support/RootOnly.h"
#include "support/WaitUntil.h"

using namespace norlo;
using namespace std::chrono_literals;

namespace {

class RealPathTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        auto m = test::RealPathMachine::fromEnvironment();
        if (m) {
            machine = std::make_unique<test::RealPathMachine>(std::move(*m));
        }
    }
    static void TearDownTestSuite() {
        app.reset(); // killed if still running
        machine.reset();
    }
    void SetUp() override {
        NORLO_ROOT_CASE_NEEDS(machine, "runs only inside tests/RealPath/run-in-namespace.sh, as root");
    }

    static test::RealPathMachine& m() { return *machine; }

    static double key(const std::string& name) {
        auto v = m().smc(name);
        EXPECT_TRUE(v) << "the emulated SMC has no value for " << name;
        return v.value_or(-1);
    }

    // A status read changes nothing, so "busy" (5: the main thread did not answer in time, as under the
    // sanitizers on a loaded machine) is asked again; the guard only turns a hang into a failure.
    static nlohmann::json status() {
        test::ProcessResult r;
        test::waitUntil(
            [&] {
                r = m().norlo({"status", "--json"});
                return r.status != 5;
            },
            test::processHangGuard, 50ms);
        EXPECT_EQ(r.status, 0) << r.err;
        auto parsed = nlohmann::json::parse(r.out, nullptr, false);
        EXPECT_TRUE(parsed.is_object()) << r.out;
        return parsed.is_object() ? parsed : nlohmann::json::object();
    }

    // Fails the current case and says why the application is gone, when it is.
    static bool appAlive() {
        bool alive = app && app->running();
        EXPECT_TRUE(alive) << "the application ended: " << m().appErrors("app");
        return alive;
    }

    // Waits until every fan has left its maximum: handed back, or commanded below it. The time-out only
    // guards against a hang.
    static bool waitForFansBelowMaximum(std::chrono::milliseconds timeout = test::processHangGuard) {
        auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            bool below = true;
            for (const char* fan : {"F0", "F1"}) {
                std::string f = fan;
                below = below && (m().smc(f + "Md") == 0.0 || m().smc(f + "Tg") < m().smc(f + "Mx"));
            }
            if (below) {
                return true;
            }
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(20ms);
        }
    }

    static inline std::unique_ptr<test::RealPathMachine> machine;
    static inline nlohmann::json initial; // the status right after start-up
    static inline std::optional<test::Process> app;
};

// Two fans: fan 0 runs 1100 to 5700 RPM, fan 1 1300 to 6500 RPM (the emulator's two-fan laptop).
constexpr double fan0Max = 5700, fan1Max = 6500;

TEST_F(RealPathTest, InstallsTheHelperFromATerminal) {
    auto r = m().installHelper();
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(HelperInstall::isInstalled());
    auto unit = test::RealPathMachine::readFile(HelperLayout::standard().unitPath);
    EXPECT_NE(unit.find("ExecStart=/usr/local/libexec/norlo/app.norlo.helper --smc-helper --owner-uid " +
                        std::to_string(m().user()) + "\n"),
              std::string::npos)
        << unit;
    ASSERT_TRUE(m().waitForHelper()) << "the daemon did not start listening; its log:\n" << m().helperLog();
    auto shown = m().systemctl({"show", HelperLayout::unitName, "--property=ActiveState,Result"});
    EXPECT_EQ(shown.out, "ActiveState=active\nResult=success\n");
}

TEST_F(RealPathTest, StartsHeadlessAsTheUserAndReadsTheSmc) {
    auto started = m().startApp("app");
    ASSERT_TRUE(started);
    app.emplace(std::move(*started));
    ASSERT_TRUE(m().waitForApp(*app)) << m().appErrors("app");
    auto s = status();
    initial = s;
    EXPECT_FALSE(s.contains("lease")) << s.dump();
    ASSERT_EQ(s["fans"].size(), 2u) << s.dump();
    // The limits and speeds are the emulated SMC's, so the application reads the hardware, not its
    // simulation.
    EXPECT_EQ(s["fans"][0].value("max", 0.0), fan0Max);
    EXPECT_EQ(s["fans"][1].value("max", 0.0), fan1Max);
    EXPECT_NEAR(s["fans"][0].value("rpm", 0.0), key("F0Ac"), 150);
}

TEST_F(RealPathTest, SetHoldsAFanThroughTheDaemon) {
    if (!appAlive()) {
        return;
    }
    auto r = m().norlo({"set", "--rpm", "3000", "--fan", "0", "--hold"});
    ASSERT_EQ(r.status, 0) << r.err << m().appErrors("app");
    // The reply comes after the write, so the SMC holds the target already.
    EXPECT_EQ(key("F0Md"), 1);
    EXPECT_EQ(key("F0Tg"), 3000);
    EXPECT_TRUE(m().waitForSmc("F0Ac", 3000, test::processHangGuard, 1)) << "fan 0 did not reach its target";

    // Beyond the fan's maximum: clamped to it.
    r = m().norlo({"set", "--rpm", "9000", "--fan", "0", "--hold"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(key("F0Tg"), fan0Max);
    EXPECT_EQ(key("F0Md"), 1);

    auto s = status();
    ASSERT_TRUE(s.contains("lease")) << s.dump();
    EXPECT_EQ(s["lease"].value("hold", false), true);
}

// A boost while a speed is held: when it runs out, the configuration from before the hold comes back,
// as a chain of commands ends in what was active before the chain.
TEST_F(RealPathTest, BoostDrivesEveryFanToItsMaximumAndRestores) {
    if (!appAlive()) {
        return;
    }
    ASSERT_EQ(m().norlo({"set", "--rpm", "3000", "--fan", "0", "--hold"}).status, 0);
    EXPECT_EQ(status()["lease"].value("kind", ""), "speed");

    // The boost starts after this moment, so it cannot end before five seconds from it, however slowly
    // anything runs; seeing its end later than that is only the machine's load.
    const auto beforeBoost = std::chrono::steady_clock::now();
    auto r = m().norlo({"boost", "--for", "5s"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(key("F0Tg"), fan0Max);
    EXPECT_EQ(key("F1Tg"), fan1Max);
    EXPECT_EQ(key("F0Md"), 1);
    EXPECT_EQ(key("F1Md"), 1);
    auto boosting = status();
    EXPECT_EQ(boosting["lease"].value("kind", ""), "boost") << boosting.dump();

    // Five seconds of boost (plus the model's ticks), then the start-up configuration again.
    EXPECT_TRUE(waitForFansBelowMaximum()) << "the boost did not end";
    EXPECT_GE(std::chrono::steady_clock::now() - beforeBoost, 5s) << "the boost ended early";
    auto after = status();
    EXPECT_FALSE(after.contains("lease")) << after.dump();
    EXPECT_EQ(after["mode"], initial["mode"]) << after.dump();
    EXPECT_EQ(after["preset"], initial["preset"]) << after.dump();
}

TEST_F(RealPathTest, AutoHandsEveryFanBack) {
    if (!appAlive()) {
        return;
    }
    auto r = m().norlo({"auto"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(key("F0Md"), 0);
    EXPECT_EQ(key("F1Md"), 0);
    auto s = status();
    EXPECT_EQ(s.value("mode", ""), "auto");
    EXPECT_FALSE(s.contains("lease")) << s.dump();
}

TEST_F(RealPathTest, StatusReportsWhatTheSmcShows) {
    if (!appAlive()) {
        return;
    }
    // Auto: the emulated fans settle at their minimum speeds.
    ASSERT_TRUE(m().waitForSmc("F0Ac", 1100, test::processHangGuard, 1));
    ASSERT_TRUE(m().waitForSmc("F1Ac", 1300, test::processHangGuard, 1));
    ASSERT_TRUE(m().setSmc("TCMz", "71.5"));
    // A few polls, past the vetting of a sudden change.
    nlohmann::json s;
    EXPECT_TRUE(test::waitUntil(
        [&] {
            s = status();
            return s.contains("hottest") && s["hottest"].value("c", 0.0) >= 71.5;
        },
        test::processHangGuard, 50ms))
        << s.dump();
    ASSERT_EQ(s["fans"].size(), 2u) << s.dump();
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(s["fans"][i].value("index", -1), i);
        EXPECT_NEAR(s["fans"][i].value("rpm", 0.0), key("F" + std::to_string(i) + "Ac"), 1) << s.dump();
        EXPECT_FALSE(s["fans"][i].value("name", "").empty());
    }
    ASSERT_TRUE(s.contains("hottest")) << s.dump();
    EXPECT_GE(s["hottest"].value("c", 0.0), 71.5) << s.dump();
    ASSERT_TRUE(m().setSmc("TCMz", "55"));
}

TEST_F(RealPathTest, HotCpuRevertsEveryFanToAuto) {
    if (!appAlive()) {
        return;
    }
    ASSERT_EQ(m().norlo({"set", "--rpm", "2500", "--hold"}).status, 0);
    EXPECT_EQ(key("F0Md"), 1);
    ASSERT_TRUE(m().setSmc("TCMz", "96"));
    EXPECT_TRUE(m().waitForSmc("F0Md", 0)) << "fan 0 was not handed back at 96 °C";
    EXPECT_TRUE(m().waitForSmc("F1Md", 0)) << "fan 1 was not handed back at 96 °C";
    EXPECT_EQ(status().value("mode", ""), "auto");
    ASSERT_TRUE(m().setSmc("TCMz", "55"));
}

// A stopped application (SIGSTOP) keeps its connection open but says no more that it is alive: the
// daemon's safety net watches the heat as though nobody were connected, and hands the fan back at the
// cutoff.
TEST_F(RealPathTest, AStoppedApplicationLeavesItsFansToTheDaemonsSafetyNet) {
    if (!appAlive()) {
        return;
    }
    EXPECT_TRUE(test::waitUntil(
        [&] {
            auto s = status();
            return s.contains("hottest") && s["hottest"].value("c", 100.0) < 90;
        },
        test::processHangGuard, 50ms));
    ASSERT_EQ(m().norlo({"set", "--rpm", "3000", "--fan", "0", "--hold"}).status, 0);
    ASSERT_EQ(key("F0Md"), 1);
    app->signal(SIGSTOP);
    ASSERT_TRUE(m().setSmc("TCMz", "97"));
    EXPECT_TRUE(m().waitForSmc("F0Md", 0)) << "a stopped application's fan stayed held at 97 \xC2\xB0"
                                              "C\n"
                                           << m().helperLog();
    EXPECT_NE(m().helperLog().find("with no application watching; 1 fan handed back to the system"),
              std::string::npos)
        << m().helperLog();
    ASSERT_TRUE(m().setSmc("TCMz", "55"));
    app->signal(SIGCONT);
    ASSERT_TRUE(m().waitForApp(*app)) << m().appErrors("app");
}

TEST_F(RealPathTest, KilledApplicationLeavesTheFanHeldByTheDaemon) {
    if (!appAlive()) {
        return;
    }
    // The cooler readings through the vetting (the hot 96 °C gone), so that no safety revert follows the
    // hold.
    EXPECT_TRUE(test::waitUntil(
        [&] {
            auto s = status();
            return s.contains("hottest") && s["hottest"].value("c", 100.0) < 90;
        },
        test::processHangGuard, 50ms));
    auto r = m().norlo({"set", "--rpm", "3000", "--fan", "0", "--hold"});
    ASSERT_EQ(r.status, 0) << r.err;
    app->signal(SIGKILL);
    ASSERT_TRUE(app->wait());
    app.reset();

    EXPECT_EQ(m().norlo({"status"}).status, 2);
    std::this_thread::sleep_for(2s);
    EXPECT_EQ(key("F0Md"), 1);
    EXPECT_EQ(key("F0Tg"), 3000);
    EXPECT_TRUE(m().waitForSmc("F0Ac", 3000, test::processHangGuard, 1));
}

// An application started while the daemon still holds a fan for the one killed before it learns so at
// once: nothing saved is to be applied again, so the fan goes back to the system, and the status says so.
TEST_F(RealPathTest, AnApplicationStartedWhileAFanIsHeldHandsItBackAndSaysSo) {
    ASSERT_FALSE(app) << "the killed application is still counted as running";
    ASSERT_EQ(key("F0Md"), 1);
    auto started = m().startApp("app-found");
    ASSERT_TRUE(started);
    app.emplace(std::move(*started));
    ASSERT_TRUE(m().waitForApp(*app)) << m().appErrors("app-found");
    EXPECT_TRUE(m().waitForSmc("F0Md", 0)) << "the fan found held stayed held\n"
                                           << m().appErrors("app-found");
    auto r = m().norlo({"status"});
    EXPECT_NE(
        r.out.find("When Norlo started, it found these fans held at a fixed speed and gave them back to the "
                   "system: "),
        std::string::npos)
        << r.out;
    app->signal(SIGTERM);
    EXPECT_EQ(app->wait(), 0) << m().appErrors("app-found");
    app.reset();
}

TEST_F(RealPathTest, WithoutTheDaemonTheApplicationMonitorsAndRefusesControl) {
    auto stop = m().systemctl({"stop", HelperLayout::unitName});
    ASSERT_EQ(stop.status, 0) << stop.err;
    auto started = m().startApp("app-again");
    ASSERT_TRUE(started);
    app.emplace(std::move(*started));
    ASSERT_TRUE(m().waitForApp(*app)) << m().appErrors("app-again");
    auto s = status();
    ASSERT_EQ(s["fans"].size(), 2u) << s.dump();
    // The status tells the last reading (at most a poll old), and the fan handed back at the stop still
    // slows: the two meet once it settles.
    EXPECT_TRUE(
        test::waitUntil([&] { return std::abs(status()["fans"][0].value("rpm", 0.0) - key("F0Ac")) <= 150; },
                        test::processHangGuard, 100ms))
        << status().dump() << " F0Ac " << key("F0Ac");

    double f1Mode = key("F1Md"), f1Target = key("F1Tg");
    auto r = m().norlo({"set", "--rpm", "2000", "--fan", "1", "--hold"});
    EXPECT_EQ(r.status, 4) << r.out << r.err;
    EXPECT_TRUE(r.err.starts_with("norlo: ")) << r.err;
    EXPECT_EQ(key("F1Md"), f1Mode); // nothing was written
    EXPECT_EQ(key("F1Tg"), f1Target);
    EXPECT_EQ(m().norlo({"boost"}).status, 4);
}

// The SMC stops answering (the emulator stopped, as a hung driver would be): every poll hangs. Within the
// bound Norlo counts the SMC as lost and says so, the command line keeps answering, and the fans it held go
// back to the system as soon as a write gets through. A termination signal then still ends Norlo, saved,
// without waiting for the threads the SMC holds.
TEST_F(RealPathTest, AnSmcThatStopsAnsweringIsLostAndTheFansGoBack) {
    if (app) {
        // One copy at a time: the one before ends first.
        app->signal(SIGTERM);
        app->wait();
        app.reset();
    }
    auto emulator = m().emulatorPid();
    ASSERT_TRUE(emulator);
    ASSERT_EQ(m().systemctl({"start", HelperLayout::unitName}).status, 0);
    ASSERT_TRUE(m().waitForHelper());
    auto started = m().startApp("app-lost");
    ASSERT_TRUE(started);
    app.emplace(std::move(*started));
    ASSERT_TRUE(m().waitForApp(*app)) << m().appErrors("app-lost");
    // The application may still be finding the helper it was started beside.
    ASSERT_TRUE(test::waitUntil(
        [&] {
            return m().norlo({"set", "--rpm", "3000", "--hold"}).status == 0;
        },
        test::processHangGuard, 100ms));
    ASSERT_EQ(key("F0Md"), 1);

    const std::string lost = "The SMC stopped answering, so Norlo handed every fan back to the system.";
    ::kill(*emulator, SIGSTOP);
    bool answered = true;
    EXPECT_TRUE(test::waitUntil(
        [&] {
            auto r = m().norlo({"status"});
            answered = answered && r.status == 0;
            return r.out.starts_with(lost);
        },
        test::processHangGuard, 100ms))
        << m().appErrors("app-lost");
    EXPECT_TRUE(answered) << "a status went unanswered while the SMC hung";
    auto refused = m().norlo({"set", "--rpm", "3000", "--hold"});
    EXPECT_EQ(refused.status, 4) << refused.err;
    EXPECT_EQ(refused.err, "norlo: " + lost + "\n");

    ::kill(*emulator, SIGCONT);
    EXPECT_TRUE(m().waitForSmc("F0Md", 0)) << "fan 0 stayed held after the SMC came back";
    EXPECT_TRUE(m().waitForSmc("F1Md", 0)) << "fan 1 stayed held after the SMC came back";
    EXPECT_TRUE(test::waitUntil([&] { return !m().norlo({"status"}).out.starts_with(lost); },
                                test::processHangGuard, 100ms));
    EXPECT_EQ(status().value("mode", ""), "auto");

    // Hung again, and told to quit: it saves and ends by itself (the watchdog's end would be status 1).
    ::kill(*emulator, SIGSTOP);
    EXPECT_TRUE(test::waitUntil([&] { return m().norlo({"status"}).out.starts_with(lost); },
                                test::processHangGuard, 100ms));
    app->signal(SIGTERM);
    EXPECT_EQ(app->wait(), 0) << m().appErrors("app-lost");
    app.reset();
    ::kill(*emulator, SIGCONT);
}

} // namespace
