/*
 * Turns the namespace's environment variables into an object through which tests run commands and
 * look at their effects. fromEnvironment() comes first: it checks the variables, then prepares the
 * user's folders and the environment kept in userEnv_, which norlo() and startApp() both hand to
 * their processes. Commands for the user go through asUser(), which drops root, while installing
 * the helper and systemctl stay root. The smc functions talk to the emulator's socket directly, so
 * a test can check a fan without relying on the application's own report. The waiting functions
 * poll and return false at their time-out.
 */
#include "RealPath/RealPathMachine.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include <nlohmann/json.hpp>

#include <sys/stat.h>
#include <unistd.h>

#include "NorloCore/NumberFormat.h"
#include "NorloSMC/HelperLayout.h"
#include "NorloSMC/SocketSmcTransport.h"

namespace norlo::test {

namespace {

// Unset and empty variables both read as "", so callers need only one test.
std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// The user's id serves as group id too. Missing parent folders are created but stay root's; only
// the last one is handed over.
void ownedBy(const std::string& path, unsigned user, mode_t mode) {
    std::filesystem::create_directories(path);
    if (::chown(path.c_str(), user, user) != 0) {
        throw std::filesystem::filesystem_error("cannot hand to the test user", path,
                                                std::error_code(errno, std::generic_category()));
    }
    ::chmod(path.c_str(), mode);
}

} // namespace

// Gives nothing unless every required variable is usable and the process is root. The emulator's
// path and socket may be empty, since a run without the emulator is allowed. Throws when a folder
// cannot be handed to the user.
std::optional<RealPathMachine> RealPathMachine::fromEnvironment() {
    RealPathMachine m;
    m.scratch_ = env("NORLO_NS_SCRATCH");
    m.norlo_ = env("NORLO_NS_NORLO");
    m.emu_ = env("NORLO_NS_EMU");
    m.home_ = env("NORLO_NS_HOME");
    m.smcSocket_ = env("NORLO_SMC_SOCKET");
    std::string user = env("NORLO_NS_USER");
    auto parsed = std::from_chars(user.data(), user.data() + user.size(), m.user_);
    // User 0 is refused because asUser() would then keep root. Being root is required for the
    // chown calls and for setpriv to change ids. An empty user variable already fails in
    // from_chars.
    if (m.scratch_.empty() || m.norlo_.empty() || m.home_.empty() || parsed.ec != std::errc() ||
        m.user_ == 0 || ::geteuid() != 0) {
        return std::nullopt;
    }
    // Only after the checks, so a run outside the namespace creates and changes nothing.
    m.prepareUserFolders();
    return m;
}

// Replaces any earlier value and reaches only processes started afterwards; a running application
// keeps the environment it was given.
void RealPathMachine::setUserVariable(const std::string& name, const std::string& value) {
    userEnv_[name] = value;
}

void RealPathMachine::prepareUserFolders() {
    ownedBy(runtimeDir(), user_, 0700);
    // Before config/norlo: made the other way round, config would first appear as a root-owned
    // parent.
    ownedBy(home_ + "/config", user_, 0700);
    ownedBy(home_ + "/config/norlo", user_, 0700);
    ownedBy(home_ + "/data", user_, 0700);
    // "Control from other apps" on, and no welcome screen: the application starts with no window.
    std::ofstream(defaultsFile()) << nlohmann::json{
        {"norlo.remoteControl", true},
        {"norlo.hasSeenWelcome", true}}.dump();
    // The file was just written by root. The temporary stream closed at the end of its statement,
    // so the contents are complete here.
    if (::chown(defaultsFile().c_str(), user_, user_) != 0) {
        throw std::filesystem::filesystem_error("cannot hand to the test user", defaultsFile(),
                                                std::error_code(errno, std::generic_category()));
    }
    userEnv_ = Process::inherit({{"HOME", home_},
                                 {"USER", ""},
                                 {"LOGNAME", ""},
                                 {"XDG_RUNTIME_DIR", runtimeDir()},
                                 {"XDG_CONFIG_HOME", home_ + "/config"},
                                 {"XDG_DATA_HOME", home_ + "/data"},
                                 {"QT_QPA_PLATFORM", "offscreen"},
                                 {"NORLO_SMC_SOCKET", smcSocket_},
                                 {"NORLO_SIMULATED", ""},
                                 {"LANGUAGE", "en"},
                                 {"LANG", "C.UTF-8"},
                                 {"LC_ALL", "C.UTF-8"},
                                 {"SUDO_UID", ""},
                                 {"DISPLAY", ""},
                                 {"WAYLAND_DISPLAY", ""}});
}

// With id 1000, {"norlo", "status"} becomes setpriv --reuid 1000 --regid 1000 --clear-groups --
// norlo status. Clearing the groups drops root's supplementary ones, and "--" keeps setpriv from
// taking the command's options as its own.
std::vector<std::string> RealPathMachine::asUser(std::vector<std::string> argv) const {
    std::string id = std::to_string(user_);
    argv.insert(argv.begin(), {"/usr/bin/setpriv", "--reuid", id, "--regid", id, "--clear-groups", "--"});
    return argv;
}

std::vector<std::string> RealPathMachine::norloArgv(std::vector<std::string> words) const {
    words.insert(words.begin(), norlo_);
    return asUser(std::move(words));
}

ProcessResult RealPathMachine::norlo(std::vector<std::string> words,
                                     std::chrono::milliseconds timeout) const {
    return Process::run(norloArgv(std::move(words)), userEnv_, timeout);
}

ProcessResult RealPathMachine::installHelper() const {
    return Process::run({norlo_, "--install-helper"},
                        Process::inherit({{"SUDO_UID", std::to_string(user_)}, {"SUDO_USER", "nobody"}}));
}

// The socket is looked at first: st_mode means something only after stat succeeds, and the log is
// read only once a socket exists.
bool RealPathMachine::waitForHelper(std::chrono::milliseconds timeout) const {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    struct stat st {};
    // The socket appears when it is bound; the daemon says so in its log once it listens, and a test
    // reading the log right after must find that line.
    while (::stat(HelperLayout::standard().socketPath.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) ||
           helperLog().find("listening on ") == std::string::npos) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

ProcessResult RealPathMachine::systemctl(std::vector<std::string> words) const {
    words.insert(words.begin(), HelperLayout::standard().systemctl);
    return Process::run(words, Process::inherit({}));
}

std::string RealPathMachine::helperLog() const {
    return readFile(HelperLayout::standard().logPath);
}

// The changes go into a copy and win over userEnv_, so they last for this start only. Pass the
// same name to appErrors() to read what this process wrote.
std::optional<Process> RealPathMachine::startApp(const std::string& name, const Process::Env& changes) const {
    Process::Env env = userEnv_;
    for (const auto& [k, v] : changes) {
        env[k] = v;
    }
    return Process::start(asUser({norlo_}), env, scratch_ + "/" + name);
}

// Stops early when the application ends, so a crash at start-up does not use up the time-out. The
// deadline is checked between status commands, not during one.
bool RealPathMachine::waitForApp(Process& app, std::chrono::milliseconds timeout) const {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (app.running() && std::chrono::steady_clock::now() < deadline) {
        // 2: not listening yet; 5: listening, but still too busy starting (its window's first paint, under
        // the sanitizers) to answer.
        const int status = norlo({"status"}).status;
        if (status != 2 && status != 5) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

std::string RealPathMachine::appErrors(const std::string& name) const {
    return readFile(scratch_ + "/" + name + ".err");
}

// A failed exchange and a reply that does not begin with "ok " both give nothing. "ok 3000" loses
// its first three characters and parses as 3000.
std::optional<double> RealPathMachine::smc(const std::string& key) const {
    auto reply = SocketSmcTransport::control(smcSocket_, "get " + key);
    if (!reply || !reply->starts_with("ok ")) {
        return std::nullopt;
    }
    return parseDouble(reply->substr(3));
}

std::optional<pid_t> RealPathMachine::emulatorPid() const {
    std::string text = env("NORLO_NS_EMU_PID");
    pid_t pid = 0;
    auto parsed = std::from_chars(text.data(), text.data() + text.size(), pid);
    // Zero and negative ids are refused because kill() would take them as process groups rather
    // than one process.
    return parsed.ec == std::errc() && pid > 0 ? std::optional<pid_t>(pid) : std::nullopt;
}

// Success is a bare "ok", without the value that follows it in a get; no reply at all compares
// unequal and gives false.
bool RealPathMachine::setSmc(const std::string& key, const std::string& value) const {
    return SocketSmcTransport::control(smcSocket_, "set " + key + " " + value) == "ok";
}

// A key without a value counts as not there yet. The default tolerance of 0.5 tells the modes 0
// and 1 apart: waiting for 0, a reading of 1 is off by 1 and keeps waiting.
bool RealPathMachine::waitForSmc(const std::string& key, double value, std::chrono::milliseconds timeout,
                                 double tolerance) const {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        auto v = smc(key);
        if (v && std::fabs(*v - value) <= tolerance) {
            return true;
        }
        // Checked after the reading, so even a zero time-out looks at the key once.
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// A file that cannot be opened reads as "", which lets waitForHelper() poll a log that does not
// exist yet.
std::string RealPathMachine::readFile(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace norlo::test
