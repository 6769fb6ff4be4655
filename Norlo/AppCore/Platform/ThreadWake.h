#pragma once
// Wakes the thread that made it from any other thread: notify() writes to an eventfd that a socket
// notifier watches, and the callback runs on the owning thread's event loop. Notifications that come
// before the callback runs are folded into one run. Data travels separately (under a mutex): this only
// says "look now". It stands in for a queued Qt call, whose hand-over happens inside the Qt libraries
// where the thread sanitizer cannot follow it; a write and read on a descriptor it can.

#include <functional>
#include <memory>

class QObject;
class QSocketNotifier;

namespace norlo {

class ThreadWake {
public:
    explicit ThreadWake(std::function<void()> onWake);
    ~ThreadWake();

    ThreadWake(const ThreadWake&) = delete;
    ThreadWake& operator=(const ThreadWake&) = delete;

    // Any thread. Never blocks.
    void notify();

private:
    void drain();

    int fd_ = -1;
    std::function<void()> onWake_;
    std::unique_ptr<QSocketNotifier> notifier_;
    // Without an eventfd (no descriptors left) the wake falls back to a queued call on this object.
    std::unique_ptr<QObject> fallback_;
};

} // namespace norlo
