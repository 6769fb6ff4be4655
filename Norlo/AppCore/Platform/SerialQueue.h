#pragma once
// A serial work queue on one thread of its own: the model's hardware reads and history writes run here,
// one block at a time and in the order they were posted.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace norlo {

class SerialQueue {
public:
    // label: the queue's name as the application knows it ("app.norlo.smc-poll");
    // threadName: the thread's system name, at most 15 characters ("norlo-smc-poll").
    SerialQueue(std::string label, std::string threadName);
    // Runs what is still queued, then joins the thread.
    ~SerialQueue();

    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    const std::string& label() const { return label_; }

    // Queues a block and returns at once. A block that throws is dropped with its exception.
    void post(std::function<void()> block);
    // Queues a block and waits until it (and everything queued before it) has run.
    // Must not be called from a block of this queue.
    void sync(std::function<void()> block);

private:
    void run();

    std::string label_;
    std::string threadName_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> blocks_;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace norlo
