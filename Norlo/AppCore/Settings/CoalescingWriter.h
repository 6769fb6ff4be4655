#pragma once
// Runs a write on a thread of its own, a short delay after it was first asked for, once for any number of
// requests in between: settings changes made in quick succession (a dragged slider) cost one write, and
// the thread asking never waits for the disk.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace norlo {

class CoalescingWriter {
public:
    // threadName: the system name of the writer thread, at most 15 characters.
    CoalescingWriter(std::chrono::milliseconds delay, std::function<void()> write, std::string threadName);
    // Joins the thread; a write still waiting is dropped (the owner writes synchronously when it must).
    ~CoalescingWriter();
    CoalescingWriter(const CoalescingWriter&) = delete;
    CoalescingWriter& operator=(const CoalescingWriter&) = delete;

    // Asks for a write; it runs within the delay of the first request since the last write began.
    // The thread starts on the first request and sleeps without a timer while nothing waits.
    void request();
    // True while a requested write has not begun.
    bool pending() const;

private:
    void run();

    const std::chrono::milliseconds delay_;
    const std::function<void()> write_;
    const std::string threadName_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<std::chrono::steady_clock::time_point> due_;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace norlo
