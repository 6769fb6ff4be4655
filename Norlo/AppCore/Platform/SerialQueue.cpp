#include "Norlo/AppCore/Platform/SerialQueue.h"

#include <future>

#include <pthread.h>

namespace norlo {

SerialQueue::SerialQueue(std::string label, std::string threadName)
    : label_(std::move(label)), threadName_(std::move(threadName)) {
    // Linux thread names hold 15 characters and a NUL.
    if (threadName_.size() > 15) {
        threadName_.resize(15);
    }
    thread_ = std::thread([this] { run(); });
}

SerialQueue::~SerialQueue() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void SerialQueue::post(std::function<void()> block) {
    {
        std::lock_guard lock(mutex_);
        releaseDue(std::chrono::steady_clock::now()); // what fell due before this block goes first
        blocks_.push_back(std::move(block));
    }
    wake_.notify_one();
}

void SerialQueue::postAt(TimePoint due, std::function<void()> block) {
    bool wake = true;
    {
        std::lock_guard lock(mutex_);
        const auto now = std::chrono::steady_clock::now();
        releaseDue(now);
        if (due <= now) {
            blocks_.push_back(std::move(block));
        } else {
            // A block later than the one the thread already waits for needs no wake.
            wake = delayed_.empty() || due < delayed_.begin()->first;
            delayed_.emplace(due, std::move(block)); // after any block of the same time
        }
    }
    if (wake) {
        wake_.notify_one();
    }
}

void SerialQueue::sync(std::function<void()> block) {
    std::promise<void> done;
    auto finished = done.get_future();
    post([&block, &done] {
        try {
            block();
        } catch (...) {
            // The waiting caller decides nothing from a failure; it only needs to know the block ended.
        }
        done.set_value();
    });
    finished.wait();
}

std::size_t SerialQueue::delayedCount() const {
    std::lock_guard lock(mutex_);
    return delayed_.size();
}

std::optional<SerialQueue::TimePoint> SerialQueue::nextDue() const {
    std::lock_guard lock(mutex_);
    if (delayed_.empty()) {
        return std::nullopt;
    }
    return delayed_.begin()->first;
}

void SerialQueue::releaseDue(TimePoint now) {
    auto end = delayed_.upper_bound(now);
    for (auto it = delayed_.begin(); it != end; ++it) {
        blocks_.push_back(std::move(it->second));
    }
    delayed_.erase(delayed_.begin(), end);
}

void SerialQueue::run() {
    pthread_setname_np(pthread_self(), threadName_.c_str());
    for (;;) {
        std::function<void()> block;
        // Blocks dropped at shutdown; destroyed after the lock is released, as their captures may be
        // heavy.
        std::multimap<TimePoint, std::function<void()>> dropped;
        {
            std::unique_lock lock(mutex_);
            for (;;) {
                releaseDue(std::chrono::steady_clock::now());
                if (!blocks_.empty()) {
                    break;
                }
                if (stopping_) {
                    dropped.swap(delayed_); // their time has not come: they are not waited for
                    break;
                }
                if (delayed_.empty()) {
                    wake_.wait(lock);
                } else {
                    wake_.wait_until(lock, delayed_.begin()->first);
                }
            }
            if (blocks_.empty()) {
                return; // stopping, and nothing due left to run
            }
            block = std::move(blocks_.front());
            blocks_.pop_front();
        }
        try {
            block();
        } catch (...) {
            // No exception leaves the queue's thread.
        }
    }
}

} // namespace norlo
