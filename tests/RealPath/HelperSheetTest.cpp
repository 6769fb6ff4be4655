// The helper installed, used and removed from the window's helper sheet, on the real path: inside the
// private namespace of run-in-namespace.sh, the sheet (norlo_realpath_sheet_driver, run as the
// unprivileged user) presses its install button; the installer runs pkexec, here a stand-in that hands the
// command to this test's agent, which runs it as root as polkit would after the password. Between the
// driver's steps the test checks the machine: the daemon installed and running, the fan target written
// into the emulated SMC, and everything gone again after the removal.
#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "NorloSMC/HelperInstall.h"
#include "RealPath/RealPathMachine.h"
#include "support/RootOnly.h"

using namespace norlo;
using namespace std::chrono_literals;

namespace fs = std::filesystem;

namespace {

// Generous bounds: the landing machine is shared and loaded. Nothing is timed; these only end a hang.
constexpr auto driverStep = 180s;

// Polkit's part: runs, as root, each command the stand-in pkexec leaves in the spool folder, and answers
// with its exit status.
class PkexecAgent {
public:
    PkexecAgent(std::string spool, unsigned user) : spool_(std::move(spool)), user_(user) {
        fs::create_directories(spool_);
        EXPECT_EQ(::chown(spool_.c_str(), user_, user_), 0) << spool_;
        ::chmod(spool_.c_str(), 0700);
        thread_ = std::thread([this] { serve(); });
    }
    ~PkexecAgent() {
        stop_ = true;
        thread_.join();
    }
    PkexecAgent(const PkexecAgent&) = delete;
    PkexecAgent& operator=(const PkexecAgent&) = delete;

    int calls() const { return calls_; }
    std::string transcript() const {
        std::lock_guard guard(lock_);
        return transcript_;
    }

private:
    void serve() {
        while (!stop_) {
            std::error_code ec;
            for (const auto& entry : fs::directory_iterator(spool_, ec)) {
                if (entry.path().extension() == ".request") {
                    answer(entry.path());
                }
            }
            std::this_thread::sleep_for(20ms);
        }
    }

    void answer(const fs::path& request) {
        std::vector<std::string> argv;
        std::string text = test::RealPathMachine::readFile(request.string());
        for (std::size_t at = 0; at < text.size();) {
            std::size_t end = text.find('\0', at);
            if (end == std::string::npos) {
                end = text.size();
            }
            argv.push_back(text.substr(at, end - at));
            at = end + 1;
        }
        fs::remove(request);
        int status = 127;
        if (!argv.empty()) {
            auto result = test::Process::run(
                argv, test::Process::inherit({{"PKEXEC_UID", std::to_string(user_)}}), 120s);
            status = result.status;
            std::lock_guard guard(lock_);
            transcript_ +=
                "pkexec " + argv.front() + " -> " + std::to_string(status) + "\n" + result.out + result.err;
        }
        ++calls_;
        fs::path answer = request;
        answer.replace_extension(".status");
        fs::path partial = answer;
        partial += ".partial";
        std::ofstream(partial) << status;
        fs::rename(partial, answer);
    }

    std::string spool_;
    unsigned user_;
    std::atomic<bool> stop_{false};
    std::atomic<int> calls_{0};
    mutable std::mutex lock_;
    std::string transcript_;
    std::thread thread_;
};

fs::path besideThisTest(const std::string& name) {
    return fs::read_symlink("/proc/self/exe").parent_path() / name;
}

// Waits for a line that starts with `prefix` in the driver's output, while it runs.
std::optional<std::string> waitForLine(test::Process& driver, const std::string& outFile,
                                       const std::string& prefix) {
    const auto deadline = std::chrono::steady_clock::now() + driverStep;
    for (;;) {
        std::istringstream lines(test::RealPathMachine::readFile(outFile));
        for (std::string line; std::getline(lines, line);) {
            if (line.starts_with(prefix)) {
                return line;
            }
        }
        if (!driver.running() || std::chrono::steady_clock::now() > deadline) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(50ms);
    }
}

TEST(HelperSheetRealPath, InstallsUsesAndRemovesTheHelperFromTheSheet) {
    auto found = test::RealPathMachine::fromEnvironment();
    NORLO_ROOT_CASE_NEEDS(found, "runs only inside tests/RealPath/run-in-namespace.sh, as root");
    test::RealPathMachine& m = *found;
    ASSERT_FALSE(HelperInstall::isInstalled()) << "the namespace starts without a helper";

    // The driver and the stand-in go where the unprivileged user can run them.
    const std::string bin = m.scratch() + "/sheet-bin";
    fs::create_directories(bin);
    ::chmod(bin.c_str(), 0755);
    const std::string driverPath = bin + "/norlo_realpath_sheet_driver";
    const std::string pkexec = bin + "/pkexec";
    fs::copy_file(besideThisTest("norlo_realpath_sheet_driver"), driverPath);
    fs::copy_file(fs::path(NORLO_REALPATH_SOURCE_DIR) / "pkexec-standin.sh", pkexec);
    ::chmod(driverPath.c_str(), 0755);
    ::chmod(pkexec.c_str(), 0755);

    const std::string spool = m.scratch() + "/pkexec-spool";
    PkexecAgent agent(spool, m.user());
    const std::string go = m.scratch() + "/sheet-go";
    test::Process::Env env = m.userEnvironment();
    env["NORLO_PKEXEC_SPOOL"] = spool;
    env["NORLO_REDUCE_MOTION"] = "1";
    const std::string log = m.scratch() + "/sheet";
    auto started = test::Process::start(
        m.asUser({driverPath, "--norlo", m.executable(), "--pkexec", pkexec, "--go", go}), env, log);
    ASSERT_TRUE(started);
    test::Process driver = std::move(*started);
    auto explain = [&] {
        return "driver output:\n" + test::RealPathMachine::readFile(log + ".out") + "driver errors:\n" +
               test::RealPathMachine::readFile(log + ".err") + "pkexec agent:\n" + agent.transcript() +
               "helper log:\n" + m.helperLog();
    };

    auto open = waitForLine(driver, log + ".out", "open ");
    ASSERT_TRUE(open) << explain();
    EXPECT_EQ(*open, "open Fan control needs a one-time helper. Norlo can monitor everything until then.");

    // The install button: one pkexec call, the helper installed for the user and answering.
    auto installed = waitForLine(driver, log + ".out", "installed ");
    ASSERT_TRUE(installed) << explain();
    EXPECT_EQ(*installed, "installed Fan control is on.");
    EXPECT_EQ(agent.calls(), 1) << explain();
    EXPECT_TRUE(HelperInstall::isInstalled());
    auto unit = test::RealPathMachine::readFile(HelperLayout::standard().unitPath);
    EXPECT_NE(unit.find("--owner-uid " + std::to_string(m.user()) + "\n"), std::string::npos) << unit;
    EXPECT_TRUE(m.waitForHelper());

    // The fan write went through the daemon into the SMC.
    auto held = waitForLine(driver, log + ".out", "held ");
    ASSERT_TRUE(held) << explain();
    int fan = -1;
    double rpm = 0;
    ASSERT_EQ(std::sscanf(held->c_str(), "held %d %lf", &fan, &rpm), 2) << *held;
    const std::string key = "F" + std::to_string(fan);
    EXPECT_EQ(m.smc(key + "Md"), 1.0) << explain();
    EXPECT_EQ(m.smc(key + "Tg"), rpm) << explain();

    // The remove button: a second pkexec call, and nothing left of the helper; the fan is the system's.
    std::ofstream(go) << "go\n";
    auto removed = waitForLine(driver, log + ".out", "removed");
    ASSERT_TRUE(removed) << explain();
    auto exit = driver.wait(driverStep);
    ASSERT_TRUE(exit) << explain();
    EXPECT_EQ(*exit, 0) << explain();
    EXPECT_EQ(agent.calls(), 2) << explain();
    EXPECT_FALSE(HelperInstall::isInstalled());
    EXPECT_FALSE(fs::exists(HelperLayout::standard().socketPath));
    EXPECT_TRUE(m.waitForSmc(key + "Md", 0)) << "the fan was not handed back; " << explain();
}

} // namespace
