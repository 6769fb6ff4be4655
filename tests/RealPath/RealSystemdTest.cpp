// The helper's unit under Debian's own systemd, booted in a throwaway container by
// tests/support/systemd-container.sh: installed by the real install script, started, holding a fan for
// its owner, killed outright (the unit's hand-back runs, then Restart= brings the daemon back), stopped,
// rated by systemd's own security analysis, and removed. The daemon reaches an emulated SMC, which a
// drop-in of this test names to it. The cases run in order and build on each other.
#include <array>
#include <charconv>
#include <csignal>
#include <fstream>
#include <iostream>
#include <memory>
#include <spawn.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "NorloSMC/HelperClient.h"
#include "NorloSMC/HelperInstall.h"
#include "NorloSMC/SMCConnection.h"
#include "NorloSMC/SocketSmcTransport.h"
#include "support/Process.h"
#include "support/RootOnly.h"
#include "support/WaitUntil.h"

using namespace norlo;
using namespace std::chrono_literals;

namespace {

constexpr uint32_t owner = 65534; // nobody
constexpr const char* emuSocket = "/run/norlo-smc-emu.sock";
constexpr const char* dropIn = "/etc/systemd/system/app.norlo.helper.service.d/emulated-smc.conf";
// LeakSanitizer stops the process with ptrace to look for leaks at exit, which the unit's system-call filter
// refuses, as it should: the sanitizer then fails the helper's exit and the unit with it.
#if defined(__SANITIZE_ADDRESS__)
constexpr const char* leakCheckOff = "Environment=ASAN_OPTIONS=detect_leaks=0\n";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr const char* leakCheckOff = "Environment=ASAN_OPTIONS=detect_leaks=0\n";
#else
constexpr const char* leakCheckOff = "";
#endif
#else
constexpr const char* leakCheckOff = "";
#endif

std::string readFile(const std::string& path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

class RealSystemdTest : public ::testing::Test {
protected:
    static bool insideContainer() { return std::getenv("NORLO_REAL_SYSTEMD") != nullptr; }

    static void SetUpTestSuite() {
        if (!insideContainer() || ::geteuid() != 0)
            return;
        std::vector<std::string> args{NORLO_SMC_EMU, "--socket", emuSocket, "--profile", "laptop2"};
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&emu, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
            emu = -1;
        struct stat st {};
        test::waitUntil([&st] { return ::stat(emuSocket, &st) == 0; }, test::processHangGuard, 20ms);
        // The daemon finds the emulated SMC through its environment, which the unit gives it here.
        ::mkdir("/etc/systemd/system/app.norlo.helper.service.d", 0755);
        std::ofstream(dropIn) << "[Service]\nEnvironment=NORLO_SMC_SOCKET=" << emuSocket << "\n"
                              << leakCheckOff;
    }
    static void TearDownTestSuite() {
        if (emu > 0) {
            ::kill(emu, SIGTERM);
            ::waitpid(emu, nullptr, 0);
        }
    }
    void SetUp() override {
        NORLO_ROOT_CASE_NEEDS(insideContainer(),
                              "runs only inside tests/support/systemd-container.sh (RealPath.RealSystemd)");
    }

    static test::ProcessResult run(const std::vector<std::string>& argv,
                                   const test::Process::Env& changes = {}) {
        return test::Process::run(argv, test::Process::inherit(changes));
    }
    static std::string show(const std::string& property) {
        auto r =
            run({"/usr/bin/systemctl", "show", "--property=" + property, "--value", HelperLayout::unitName});
        while (!r.out.empty() && r.out.back() == '\n')
            r.out.pop_back();
        return r.out;
    }
    static std::optional<double> key(const std::string& name) {
        auto smc = SMCConnection::open(std::make_unique<SocketSmcTransport>(emuSocket));
        auto reading = smc ? smc->read(name) : std::nullopt;
        return reading ? reading->value() : std::nullopt;
    }
    static std::string helperLog() { return readFile(HelperLayout::standard().logPath); }
    static bool logHas(const std::string& text) {
        return test::waitUntil([&] { return helperLog().find(text) != std::string::npos; },
                               test::processHangGuard, 50ms);
    }
    // The daemon has said it listens this many times since the install, and the manager runs it. (A
    // killed daemon leaves its socket file behind: the file alone says nothing.)
    static bool listening(int times) {
        const std::string log = helperLog();
        int count = 0;
        for (auto at = log.find("listening on "); at != std::string::npos;
             at = log.find("listening on ", at + 1))
            ++count;
        return count >= times && show("ActiveState") == "active";
    }
    // One request to the daemon from a process of its owner; the reply line, or "<none>".
    static std::string asOwner(const HelperCommand& command) {
        int out[2];
        if (::pipe(out) != 0)
            return "<no pipe>";
        pid_t child = ::fork();
        if (child == 0) {
            if (::setresgid(owner, owner, owner) != 0 || ::setresuid(owner, owner, owner) != 0)
                ::_exit(2);
            HelperClient client(HelperLayout::standard().socketPath);
            auto reply = client.send(command);
            std::string text = reply ? HelperProtocol::encode(*reply) : "<none>";
            [[maybe_unused]] auto n = ::write(out[1], text.data(), text.size());
            ::_exit(0);
        }
        ::close(out[1]);
        std::string text;
        std::array<char, 256> buffer{};
        for (ssize_t n; (n = ::read(out[0], buffer.data(), buffer.size())) > 0;)
            text.append(buffer.data(), size_t(n));
        ::close(out[0]);
        ::waitpid(child, nullptr, 0);
        return text;
    }

    static inline pid_t emu = -1;
};

TEST_F(RealSystemdTest, InstallsThroughTheInstallScriptAndStarts) {
    ASSERT_TRUE(key("F0Md")) << "the emulated SMC is not up";
    auto r = run({NORLO_EXECUTABLE, "--install-helper"},
                 {{"SUDO_UID", std::to_string(owner)}, {"SUDO_USER", "nobody"}});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(HelperInstall::isInstalled());
    EXPECT_EQ(show("UnitFileState"), "enabled");
    ASSERT_TRUE(test::waitUntil([] { return listening(1); }, test::processHangGuard, 50ms))
        << show("ActiveState") << " " << show("Result") << "\n"
        << helperLog();
    EXPECT_TRUE(logHas("norlo-helper: listening on /var/run/norlo-helper.sock for uid 65534, 2 fans"))
        << helperLog();
}

TEST_F(RealSystemdTest, HoldsAFanForItsOwner) {
    EXPECT_EQ(asOwner(HelperCommand::hello(1)), "ok 1");
    EXPECT_EQ(asOwner(HelperCommand::set(0, 3000)), "ok 3000");
    EXPECT_EQ(key("F0Md"), 1.0);
    EXPECT_EQ(key("F0Tg"), 3000.0);
}

// A daemon killed outright hands nothing back itself: the unit's ExecStopPost does, before Restart=
// starts the daemon again.
TEST_F(RealSystemdTest, AKilledDaemonsFansAreHandedBackAndTheDaemonComesBack) {
    const std::string killed = show("MainPID");
    ASSERT_NE(killed, "0");
    pid_t pid = 0;
    std::from_chars(killed.data(), killed.data() + killed.size(), pid);
    ASSERT_GT(pid, 1);
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    EXPECT_TRUE(test::waitUntil([] { return key("F0Md") == 0.0; }, test::processHangGuard, 50ms))
        << helperLog();
    EXPECT_TRUE(logHas("norlo-helper: hand-back: 1 fan handed back to the system")) << helperLog();
    ASSERT_TRUE(
        test::waitUntil([&] { return show("NRestarts") == "1" && listening(2) && show("MainPID") != killed; },
                        test::processHangGuard, 100ms))
        << show("ActiveState") << " " << show("NRestarts") << "\n"
        << helperLog();
    EXPECT_EQ(asOwner(HelperCommand::hello(1)), "ok 1");
}

TEST_F(RealSystemdTest, AStopHandsTheHeldFansBack) {
    EXPECT_EQ(asOwner(HelperCommand::set(1, 2500)), "ok 2500");
    EXPECT_EQ(key("F1Md"), 1.0);
    auto r = run({"/usr/bin/systemctl", "stop", HelperLayout::unitName});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(show("ActiveState"), "inactive") << show("Result") << " " << show("ExecMainStatus") << "\n"
                                               << helperLog();
    EXPECT_EQ(key("F1Md"), 0.0);
    EXPECT_TRUE(logHas("norlo-helper: stopping on TERM; 1 fan handed back to the system")) << helperLog();
    r = run({"/usr/bin/systemctl", "start", HelperLayout::unitName});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(test::waitUntil([] { return listening(3); }, test::processHangGuard, 50ms)) << helperLog();
}

// The loaded unit as the running manager sees it: root kept, little else.
TEST_F(RealSystemdTest, TheManagerRatesTheUnitsExposureAtTwoOrLess) {
    auto r = run({"/usr/bin/systemd-analyze", "security", "--no-pager", HelperLayout::unitName});
    const std::string marker = "Overall exposure level for " + std::string(HelperLayout::unitName) + ": ";
    auto at = r.out.find(marker);
    ASSERT_NE(at, std::string::npos) << r.out << r.err;
    double exposure = 10;
    const char* number = r.out.data() + at + marker.size();
    ASSERT_EQ(std::from_chars(number, r.out.data() + r.out.size(), exposure).ec, std::errc()) << r.out;
    EXPECT_LE(exposure, 2.0) << r.out;
    std::cout << "exposure of the running unit: " << exposure << "\n";
}

TEST_F(RealSystemdTest, RemovesTheHelper) {
    auto r = run({NORLO_EXECUTABLE, "--remove-helper"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_FALSE(HelperInstall::isInstalled());
    EXPECT_NE(show("ActiveState"), "active");
    struct stat st {};
    EXPECT_NE(::stat(HelperLayout::standard().socketPath.c_str(), &st), 0);
    EXPECT_NE(::stat(HelperLayout::standard().helperPath.c_str(), &st), 0);
}

} // namespace
