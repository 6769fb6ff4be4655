#pragma once
// The machine tests/RealPath/run-in-namespace.sh prepares, seen from a program it runs: the helper
// installed as a user would install it, the application run headless as the unprivileged user, the
// command line run as that user, and the emulated SMC's keys. Shared by the real-path test and the
// system measurements.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

#include "support/Process.h"

namespace norlo::test {

class RealPathMachine {
public:
    // Absent when the program does not run inside the namespace.
    static std::optional<RealPathMachine> fromEnvironment();

    unsigned user() const { return user_; }
    const std::string& scratch() const { return scratch_; }
    // The norlo executable the user can run.
    const std::string& executable() const { return norlo_; }
    // The unprivileged user's environment: private runtime, configuration and data folders, headless.
    const Process::Env& userEnvironment() const { return userEnv_; }
    void setUserVariable(const std::string& name, const std::string& value);
    std::string runtimeDir() const { return home_ + "/run"; }
    std::string defaultsFile() const { return home_ + "/config/norlo/defaults.json"; }

    // argv run as the user (setpriv with the user's id as real and effective user and group).
    std::vector<std::string> asUser(std::vector<std::string> argv) const;
    // "norlo <words>" run as the user.
    ProcessResult norlo(std::vector<std::string> words,
                        std::chrono::milliseconds timeout = processHangGuard) const;
    std::vector<std::string> norloArgv(std::vector<std::string> words) const;

    // "SUDO_UID=<user> norlo --install-helper" as root.
    ProcessResult installHelper() const;
    // Waits until the daemon listens on its socket and has logged so.
    bool waitForHelper(std::chrono::milliseconds timeout = processHangGuard) const;
    // The stand-in systemctl, as root.
    ProcessResult systemctl(std::vector<std::string> words) const;
    std::string helperLog() const;

    // Starts the application as the user, its environment changed by changes; its streams go to
    // <scratch>/<name>.out and .err.
    std::optional<Process> startApp(const std::string& name, const Process::Env& changes = {}) const;
    // Waits until the application answers "norlo status" (any exit but 2, not running, and 5, busy).
    bool waitForApp(Process& app, std::chrono::milliseconds timeout = processHangGuard) const;
    std::string appErrors(const std::string& name) const;

    // A key of the emulated SMC, read as root through the emulator's control line (none without the
    // emulator: run-in-namespace.sh --no-emu).
    std::optional<double> smc(const std::string& key) const;
    // The emulator's process id (none without the emulator), so that a test can make it stop answering.
    std::optional<pid_t> emulatorPid() const;
    // Sets a key of the emulated SMC (its value then stays put).
    bool setSmc(const std::string& key, const std::string& value) const;
    // Waits until a key holds a value (within tolerance); the time-out only guards against a hang.
    bool waitForSmc(const std::string& key, double value,
                    std::chrono::milliseconds timeout = processHangGuard, double tolerance = 0.5) const;

    static std::string readFile(const std::string& path);

private:
    RealPathMachine() = default;
    void prepareUserFolders();

    unsigned user_ = 0;
    std::string scratch_, norlo_, emu_, home_, smcSocket_;
    Process::Env userEnv_;
};

} // namespace norlo::test
