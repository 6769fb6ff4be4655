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
        blocks_.push_back(std::move(block));
    }
    wake_.notify_one();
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

void SerialQueue::run() {
    pthread_setname_np(pthread_self(), threadName_.c_str());
    for (;;) {
        std::function<void()> block;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !blocks_.empty(); });
            if (blocks_.empty()) {
                return; // stopping, and nothing left to run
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
