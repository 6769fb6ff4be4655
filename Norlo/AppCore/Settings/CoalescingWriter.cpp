/*
 * Folds bursts of requests into single calls of a write callback. request() sets a due time, and
 * run() sleeps until then, clears it and writes. The mutex guards due_ and stopping_, and the
 * destructor sets the latter before joining.
 */
#include "Norlo/AppCore/Settings/CoalescingWriter.h"

#include <pthread.h>

namespace norlo {

CoalescingWriter::CoalescingWriter(std::chrono::milliseconds delay, std::function<void()> write,
                                   std::string threadName)
    : delay_(delay), write_(std::move(write)), threadName_(std::move(threadName)) {}

CoalescingWriter::~CoalescingWriter() {
    {
        std::lock_guard guard(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void CoalescingWriter::request() {
    std::lock_guard guard(mutex_);
    if (stopping_ || due_) {
        return; // the write already asked for will carry this change too
    }
    due_ = std::chrono::steady_clock::now() + delay_;
    if (!thread_.joinable()) {
        thread_ = std::thread([this] { run(); });
    }
    wake_.notify_all();
}

bool CoalescingWriter::pending() const {
    std::lock_guard guard(mutex_);
    return due_.has_value();
}

void CoalescingWriter::run() {
    ::pthread_setname_np(::pthread_self(), threadName_.c_str());
    std::unique_lock guard(mutex_);
    for (;;) {
        wake_.wait(guard, [this] { return stopping_ || due_.has_value(); });
        // True only when stopping; reaching the due time gives false and goes on to the write.
        if (stopping_ || wake_.wait_until(guard, *due_, [this] { return stopping_; })) {
            return;
        }
        // Cleared before the write, which runs unlocked, so a change made meanwhile books another
        // write.
        due_.reset();
        guard.unlock();
        write_();
        guard.lock();
    }
}

} // namespace norlo
