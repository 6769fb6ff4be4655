/*
 * Starts child processes for tests through posix_spawn in two ways. run() blocks, gathers both
 * output streams through pipes and returns the decoded status; start() sends output to log files
 * and returns an owner whose destructor kills and reaps the child. Both hand spawn() the child's
 * whole environment, so inherit() is what carries the parent's variables over. For a started
 * child, running() does the reaping and keeps the status that wait() returns.
 */
#include "support/Process.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// NOLINTNEXTLINE(readability-redundant-declaration): <unistd.h> declares it only with _GNU_SOURCE.
extern char** environ;

namespace norlo::test {

namespace {

std::vector<std::string> flatten(const Process::Env& env) {
    std::vector<std::string> out;
    for (const auto& [k, v] : env) {
        out.push_back(k + "=" + v);
    }
    return out;
}

// An exit with 3 gives 3, and a death by SIGKILL (signal 9) gives 137.
int decode(int status) {
    if (WIFEXITED(status)) {
        return WEXITSTATUS(status);
    }
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
}

// Gives the child's pid, or -1 when it cannot be started. argv must not be empty, and argv[0] must
// be a path, since posix_spawn does not search PATH.
pid_t spawn(const std::vector<std::string>& argv, const Process::Env& env,
            posix_spawn_file_actions_t* actions) {
    std::vector<char*> args;
    for (const auto& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    // The pointers in envp lead into these strings, so they must outlive the posix_spawn call.
    auto flat = flatten(env);
    std::vector<char*> envp;
    for (auto& e : flat) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    pid_t pid = -1;
    if (::posix_spawn(&pid, argv[0].c_str(), actions, nullptr, args.data(), envp.data()) != 0) {
        return -1;
    }
    return pid;
}

} // namespace

Process::Env Process::inherit(const Env& changes) {
    Env env;
    for (char** e = environ; *e; ++e) {
        std::string entry(*e);
        // Splits at the first '=' only: "A=b=c" becomes A with the value "b=c".
        auto eq = entry.find('=');
        if (eq != std::string::npos) {
            env[entry.substr(0, eq)] = entry.substr(eq + 1);
        }
    }
    for (const auto& [k, v] : changes) {
        if (v.empty()) {
            env.erase(k);
        } else {
            env[k] = v;
        }
    }
    return env;
}

ProcessResult Process::run(const std::vector<std::string>& argv, const Env& env,
                           std::chrono::milliseconds timeout) {
    ProcessResult result;
    int out[2], err[2];
    // Close-on-exec keeps the original pipe ends out of the child; the copies dup2 makes on 1 and
    // 2 stay open there.
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = spawn(argv, env, &actions);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(err[1]);
    if (pid < 0) {
        ::close(out[0]);
        ::close(err[0]);
        return result;
    }
    auto deadline = std::chrono::steady_clock::now() + timeout;
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    int open = 2;
    bool killed = false;
    // Both pipes are drained together, since a child blocked on a full one would never finish the
    // other. End of file comes only when every write end is closed, which is why the parent closes
    // its own first.
    while (open > 0) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        // Past the deadline the child is killed once, and the loop goes on to collect what it had
        // already written.
        if (left.count() <= 0 && !killed) {
            ::kill(pid, SIGKILL);
            killed = true;
        }
        int n = ::poll(fds, 2, killed ? 1000 : int(std::max<long>(1, left.count())));
        if (n < 0 && errno != EINTR) {
            break;
        }
        for (int i = 0; i < 2; ++i) {
            // A closed pipe with nothing left may report POLLHUP alone; the read then returns 0
            // and ends that stream.
            if (fds[i].fd >= 0 && (fds[i].revents & (POLLIN | POLLHUP))) {
                char buf[4096];
                ssize_t r = ::read(fds[i].fd, buf, sizeof buf);
                if (r > 0) {
                    (i == 0 ? result.out : result.err).append(buf, size_t(r));
                } else {
                    ::close(fds[i].fd);
                    // poll skips a negative descriptor.
                    fds[i].fd = -1;
                    --open;
                }
            }
        }
    }
    for (auto& f : fds) {
        if (f.fd >= 0) {
            ::close(f.fd);
        }
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.status = decode(status);
    return result;
}

std::optional<Process> Process::start(const std::vector<std::string>& argv, const Env& env,
                                      const std::string& logPrefix) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, (logPrefix + ".out").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, (logPrefix + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    pid_t pid = spawn(argv, env, &actions);
    posix_spawn_file_actions_destroy(&actions);
    if (pid < 0) {
        return std::nullopt;
    }
    return Process(pid);
}

// The source loses its pid, so its destructor leaves the child alone.
Process::Process(Process&& other) noexcept : pid_(other.pid_), status_(other.status_) {
    other.pid_ = -1;
}

Process::~Process() {
    if (pid_ > 0 && running()) {
        ::kill(pid_, SIGKILL);
        wait(std::chrono::seconds(5));
    }
}

// Polls without blocking. The status is stored because a child can be reaped only once.
bool Process::running() {
    if (pid_ <= 0 || status_) {
        return false;
    }
    int status = 0;
    pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
        status_ = decode(status);
        return false;
    }
    return r == 0;
}

// A child not yet reaped still holds its pid, so the signal cannot reach another process that was
// given the same number.
void Process::signal(int sig) {
    if (running()) {
        ::kill(pid_, sig);
    }
}

std::optional<int> Process::wait(std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    // The child is checked before the deadline, so even a zero time-out reports one that has
    // already exited.
    while (running()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return status_;
}

} // namespace norlo::test
