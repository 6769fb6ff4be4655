#pragma once
// Ends a quit that is stuck. Armed by a termination signal, a thread of its own looks at the main thread
// ten times a second and ends the process only when the main thread has stopped making progress (the rule
// is QuitProgress): a slow quit on a loaded machine finishes, saves included, and one whose main thread
// hangs still ends. Made on the main thread, which is the thread it watches. It lives as long as the
// process: its thread keeps looking through the destructors that run after the quit.

#include <functional>
#include <memory>

namespace norlo {

class QuitWatchdog {
public:
    // What ends the process; by default a line on standard error and exit status 1.
    using End = std::function<void()>;

    static constexpr double lookInterval = 0.1;

    explicit QuitWatchdog(End end = {});

    QuitWatchdog(const QuitWatchdog&) = delete;
    QuitWatchdog& operator=(const QuitWatchdog&) = delete;

    // False when no thread or pipe could be made; then nothing watches the quit.
    bool watching() const { return armFd_ >= 0; }
    // The descriptor whose first byte starts the looks: a signal handler writes to it (async-signal-safe).
    int armDescriptor() const { return armFd_; }

    // Main thread: a step of the quit has finished.
    void step();

    // While one of these lives, a save is being written and the process is not ended.
    class Saving {
    public:
        explicit Saving(QuitWatchdog* watchdog);
        ~Saving();
        Saving(const Saving&) = delete;
        Saving& operator=(const Saving&) = delete;

    private:
        QuitWatchdog* watchdog_;
    };

    struct Shared;

private:
    std::shared_ptr<Shared> shared_;
    int armFd_ = -1;
};

} // namespace norlo
