#pragma once
// A serial work queue on one thread of its own: the model's hardware reads and history writes run here,
// one block at a time and in the order they were posted. A block may also be posted for later: it runs
// once its time has come, so the queue can keep a rhythm of its own without a timer on another thread.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace norlo {

class SerialQueue {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    // label: the queue's name as the application knows it ("app.norlo.smc-poll");
    // threadName: the thread's system name, at most 15 characters ("norlo-smc-poll").
    SerialQueue(std::string label, std::string threadName);
    // Runs what is queued and due, drops the delayed blocks whose time has not come (without waiting for
    // it), then joins the thread.
    ~SerialQueue();

    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    const std::string& label() const { return label_; }

    // Queues a block and returns at once. A block that throws is dropped with its exception.
    void post(std::function<void()> block);
    // Queues a block to run no earlier than `due` (steady clock) and returns at once. A delayed block
    // joins the queue when its time comes, behind what was queued before then; delayed blocks of one
    // time keep the order they were posted in. A time already past queues the block at once.
    void postAt(TimePoint due, std::function<void()> block);
    // Queues a block and waits until it has run, with everything queued before it: the blocks posted
    // before it and the delayed blocks whose time came before the call. It does not wait for a delayed
    // block whose time has not come. Must not be called from a block of this queue.
    void sync(std::function<void()> block);
    // Delayed blocks whose time has not come yet.
    std::size_t delayedCount() const;
    // When the first of them is due; none when there is none.
    std::optional<TimePoint> nextDue() const;

private:
    void run();
    // Moves the delayed blocks due at `now` to the end of the queue. Caller holds the mutex.
    void releaseDue(TimePoint now);

    std::string label_;
    std::string threadName_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> blocks_;
    // Keyed by time; blocks of equal time keep the order they were posted in.
    std::multimap<TimePoint, std::function<void()>> delayed_;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace norlo
