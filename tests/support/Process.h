#pragma once
// Starting the executable as a child process with its own environment, for end-to-end tests.

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace norlo::test {

struct ProcessResult {
    int status = -1; // exit status; 128 + signal when killed
    std::string out;
    std::string err;
};

class Process {
public:
    using Env = std::map<std::string, std::string>;

    // Runs to completion (killed after the time-out) and collects both streams.
    static ProcessResult run(const std::vector<std::string>& argv, const Env& env,
                             std::chrono::milliseconds timeout = std::chrono::seconds(20));

    // Starts in the background; output goes to files beside logPrefix (.out, .err).
    static std::optional<Process> start(const std::vector<std::string>& argv, const Env& env,
                                        const std::string& logPrefix);

    Process(Process&& other) noexcept;
    Process& operator=(Process&&) = delete;
    ~Process(); // kills a process still running

    pid_t pid() const { return pid_; }
    bool running();
    void signal(int sig);
    // Waits for the exit; absent after the time-out.
    std::optional<int> wait(std::chrono::milliseconds timeout);

    // The current environment with these entries replaced (an empty value removes the entry).
    static Env inherit(const Env& changes);

private:
    explicit Process(pid_t pid) : pid_(pid) {}
    pid_t pid_ = -1;
    std::optional<int> status_;
};

} // namespace norlo::test
