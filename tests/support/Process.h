#pragma once
// Starting the executable as a child process with its own environment, for end-to-end tests.

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace norlo::test {

// How long a child process may take before the test calls it hung: starting, answering, quitting or
// running a whole command. Far beyond a normal run even under the sanitizers on a loaded machine; it only
// keeps a hang from holding the test run, and is never what a test checks.
inline constexpr std::chrono::seconds processHangGuard{180};

struct ProcessResult {
    int status = -1; // exit status; 128 + signal when killed
    std::string out;
    std::string err;
};

class Process {
public:
    using Env = std::map<std::string, std::string>;

    // Runs to completion (killed after the time-out, a hang guard) and collects both streams.
    static ProcessResult run(const std::vector<std::string>& argv, const Env& env,
                             std::chrono::milliseconds timeout = processHangGuard);

    // Starts in the background; output goes to files beside logPrefix (.out, .err).
    static std::optional<Process> start(const std::vector<std::string>& argv, const Env& env,
                                        const std::string& logPrefix);

    Process(Process&& other) noexcept;
    Process& operator=(Process&&) = delete;
    ~Process(); // kills a process still running

    pid_t pid() const { return pid_; }
    bool running();
    void signal(int sig);
    // Waits for the exit; absent after the time-out (a hang guard).
    std::optional<int> wait(std::chrono::milliseconds timeout = processHangGuard);

    // The current environment with these entries replaced (an empty value removes the entry).
    static Env inherit(const Env& changes);

private:
    explicit Process(pid_t pid) : pid_(pid) {}
    pid_t pid_ = -1;
    std::optional<int> status_;
};

} // namespace norlo::test
