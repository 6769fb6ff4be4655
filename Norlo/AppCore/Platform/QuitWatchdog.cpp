/*
 * Starts a detached thread that blocks on a pipe until it is armed, then gives QuitProgress one
 * look at the main thread per interval and calls the end function once that reports it stuck.
 * step() and Saving only change atomic counters in the shared state, which the thread reads at its
 * next look.
 */
#include "Norlo/AppCore/Platform/QuitWatchdog.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>
#include <thread>

#include <fcntl.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "Norlo/AppCore/Platform/QuitProgress.h"

namespace norlo {

struct QuitWatchdog::Shared {
    std::atomic<std::uint64_t> steps{0};
    std::atomic<int> saving{0};
    clockid_t mainCpu{};
    bool haveMainCpu = false;
    std::string mainStat;
    End end;
};

namespace {

double seconds(clockid_t clock) {
    timespec ts{};
    if (::clock_gettime(clock, &ts) != 0) {
        return 0;
    }
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// The kernel's one-letter state of a thread: 'R' is running or ready to run.
bool runnable(const std::string& statPath) {
    std::ifstream in(statPath);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    auto close = text.rfind(')');
    // The thread name in parentheses may itself contain ')', so the last one ends it; the state
    // letter follows after one space. An unreadable file gives an empty text and so false.
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'R';
}

// Goes straight to write and _exit: no exit handler or destructor runs that could wait on the
// stuck main thread.
void endNow() {
    static constexpr char text[] = "norlo: the quit is stuck (its main thread does nothing); ending now\n";
    [[maybe_unused]] auto n = ::write(STDERR_FILENO, text, sizeof text - 1);
    ::_exit(1);
}

} // namespace

QuitWatchdog::QuitWatchdog(End end) : shared_(std::make_shared<Shared>()) {
    shared_->end = end ? std::move(end) : End(endNow);
    // Both the clock and the stat path are taken from the calling thread, so constructing this
    // elsewhere would watch the wrong thread.
    shared_->haveMainCpu = ::pthread_getcpuclockid(::pthread_self(), &shared_->mainCpu) == 0;
    shared_->mainStat = "/proc/self/task/" + std::to_string(::syscall(SYS_gettid)) + "/stat";
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        return;
    }
    try {
        // The thread holds its own reference to the shared state, as it is detached and may
        // outlive this object.
        std::thread([shared = shared_, fd = fds[0]] {
            char c = 0;
            while (::read(fd, &c, 1) < 0 && errno == EINTR) {
            }
            QuitProgress progress;
            for (;;) {
                QuitProgress::Look look;
                look.now = seconds(CLOCK_MONOTONIC);
                look.steps = shared->steps.load();
                look.cpuSeconds = shared->haveMainCpu ? seconds(shared->mainCpu) : 0;
                look.runnable = runnable(shared->mainStat);
                look.saving = shared->saving.load() > 0;
                if (progress.stuck(look)) {
                    shared->end();
                    return;
                }
                std::this_thread::sleep_for(std::chrono::duration<double>(lookInterval));
            }
        }).detach();
    } catch (const std::system_error&) {
        ::close(fds[0]);
        ::close(fds[1]);
        return;
    }
    armFd_ = fds[1];
}

void QuitWatchdog::step() {
    shared_->steps.fetch_add(1);
}

// A count rather than a flag, so overlapping saves hold off the end until the last one finishes. A
// null watchdog is accepted and does nothing.
QuitWatchdog::Saving::Saving(QuitWatchdog* watchdog) : watchdog_(watchdog) {
    if (watchdog_) {
        watchdog_->shared_->saving.fetch_add(1);
    }
}

QuitWatchdog::Saving::~Saving() {
    if (watchdog_) {
        watchdog_->shared_->saving.fetch_sub(1);
    }
}

} // namespace norlo
