#pragma once
// One thread that does the hardware's work in order, so that nobody who asks for it waits longer than
// they choose: a driver call that never returns holds this thread alone.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace norlo {

class BoundedWorker {
public:
    explicit BoundedWorker(std::string threadName);
    // Waits for the job in hand (a job that never returns keeps the destructor waiting) and drops the rest.
    ~BoundedWorker();
    BoundedWorker(const BoundedWorker&) = delete;
    BoundedWorker& operator=(const BoundedWorker&) = delete;

    // Runs job after the jobs before it and waits for it at most wait: true when it finished in that
    // time. A job that had not begun by then is dropped and never runs; one that had begun runs on, and
    // the worker counts as stuck until it ends.
    bool run(std::function<void()> job, std::chrono::milliseconds wait);
    // A job waited for in vain is still running: the hardware does not answer.
    bool stuck() const;

private:
    struct Job;
    void work();

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::shared_ptr<Job>> queue_;
    int overdue_ = 0; // jobs waited for in vain that still run
    bool ending_ = false;
    std::thread thread_;
};

} // namespace norlo
