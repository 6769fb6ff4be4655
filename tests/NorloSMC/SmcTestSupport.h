#pragma once
// Temporary folders, an emulator child process and a scripted line server for the SMC and helper tests.

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "NorloSMC/UnixSocket.h"
#include "support/TempDir.h"
#include "support/WaitUntil.h"

// NOLINTNEXTLINE(readability-redundant-declaration): <unistd.h> declares it only with _GNU_SOURCE.
extern char** environ;

namespace norlo {
namespace {

using test::TempDir;

// How long a wait for another process (a daemon, the emulator) may take before the test calls it hung:
// far beyond a normal run even under the sanitizers on a loaded machine, and never what a test checks.
constexpr std::chrono::seconds processWaitGuard{60};

// Waits until something accepts connections at path.
inline bool waitForSocket(const std::string& path) {
    return test::waitUntil(
        [&] {
            int fd = UnixSocket::connect(path);
            const bool accepted = fd >= 0;
            if (accepted) {
                UnixSocket::close(fd);
            }
            return accepted;
        },
        processWaitGuard, std::chrono::milliseconds(20));
}

// Runs a program to its end; its exit status, or -1.
inline int runProgram(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// norlo-smc-emu as a child process on a socket in its own folder.
class EmulatorProcess {
public:
    explicit EmulatorProcess(const std::string& profile, std::vector<std::string> extra = {}) {
        socket_ = dir_.file("emu.sock");
        std::vector<std::string> args{NORLO_SMC_EMU, "--socket", socket_, "--profile", profile};
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        ready_ = pid_ > 0 && waitForSocket(socket_);
    }
    ~EmulatorProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status;
            waitpid(pid_, &status, 0);
        }
    }
    bool ready() const { return ready_; }
    const std::string& socket() const { return socket_; }
    const TempDir& dir() const { return dir_; }
    pid_t pid() const { return pid_; }
    // Sets a key through the emulator's own control mode.
    int set(const std::string& assignment) const {
        return runProgram({NORLO_SMC_EMU, "--socket", socket_, "--set", assignment});
    }

private:
    TempDir dir_;
    std::string socket_;
    pid_t pid_ = -1;
    bool ready_ = false;
};

// A line server on a temporary socket: each accepted connection is handed to the handler in turn.
class ScriptedServer {
public:
    using Handler = std::function<void(int connectionIndex, int fd)>;

    explicit ScriptedServer(Handler handler) : handler_(std::move(handler)) {
        path_ = dir_.file("helper.sock");
        listener_ = UnixSocket::listen(path_, 8);
        thread_ = std::thread([this] {
            for (int index = 0;; ++index) {
                int fd = ::accept(listener_, nullptr, nullptr);
                if (fd < 0)
                    return;
                connections_++;
                handler_(index, fd);
                UnixSocket::close(fd);
                closed_++;
            }
        });
    }
    ~ScriptedServer() {
        ::shutdown(listener_, SHUT_RDWR);
        thread_.join();
        UnixSocket::close(listener_);
    }
    const std::string& path() const { return path_; }
    int connections() const { return connections_; }
    int closed() const { return closed_; }

    // One request line (without its line feed), or absent at end of stream.
    static std::optional<std::string> readLine(int fd) {
        std::string line;
        char c;
        while (UnixSocket::receiveExact(fd, &c, 1)) {
            if (c == '\n')
                return line;
            line += c;
        }
        return std::nullopt;
    }

private:
    TempDir dir_;
    std::string path_;
    int listener_ = -1;
    Handler handler_;
    std::atomic<int> connections_{0};
    std::atomic<int> closed_{0};
    std::thread thread_;
};

} // namespace
} // namespace norlo
