#pragma once
// The last answer to a question that can take long (one asked of the helper over its socket, or of a
// driver that may hang), so that the main thread never waits for it: each ask returns the last answer at
// once and starts the next asking on a thread of the answer's own, unless one is under way. Only the
// first answer is waited for, and that for a bounded time, at construction.

#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Norlo/AppCore/Platform/SerialQueue.h"

namespace norlo {

template <typename T> class LatestAnswer {
public:
    // `unanswered` stands until the first answer comes; construction waits for it at most `firstWait`.
    // `changed` is called on the asking thread after an answer that differs from the one before.
    LatestAnswer(std::function<T()> question, T unanswered, std::string label, std::string threadName,
                 std::chrono::milliseconds firstWait, std::function<void()> changed = {})
        : question_(std::move(question)), changed_(std::move(changed)), answer_(std::move(unanswered)),
          queue_(std::make_unique<SerialQueue>(std::move(label), std::move(threadName))) {
        askAgain();
        std::unique_lock lock(mutex_);
        answered_.wait_for(lock, firstWait, [this] { return answeredOnce_; });
    }
    ~LatestAnswer() { queue_.reset(); } // joins the asking thread while the state it uses exists
    LatestAnswer(const LatestAnswer&) = delete;
    LatestAnswer& operator=(const LatestAnswer&) = delete;

    // The last answer; asks again in the background.
    T operator()() {
        askAgain();
        std::lock_guard lock(mutex_);
        return answer_;
    }
    // Whether an asking has been under way longer than `limit` (the question hangs).
    bool hangsLongerThan(std::chrono::steady_clock::duration limit) const {
        std::lock_guard lock(mutex_);
        return asking_ && std::chrono::steady_clock::now() - askedAt_ > limit;
    }

private:
    void askAgain() {
        {
            std::lock_guard lock(mutex_);
            if (asking_) {
                return;
            }
            asking_ = true;
            askedAt_ = std::chrono::steady_clock::now();
        }
        queue_->post([this] {
            std::optional<T> answer;
            try {
                answer = question_();
            } catch (const std::exception&) {
                // No answer this time: the last one stands, and the next ask tries again.
            }
            bool differs = false;
            {
                std::lock_guard lock(mutex_);
                if (answer) {
                    differs = !(*answer == answer_);
                    answer_ = std::move(*answer);
                }
                asking_ = false;
                answeredOnce_ = true;
            }
            answered_.notify_all();
            if (differs && changed_) {
                changed_();
            }
        });
    }

    std::function<T()> question_;
    std::function<void()> changed_;
    mutable std::mutex mutex_;
    std::condition_variable answered_;
    T answer_;
    bool asking_ = false;
    bool answeredOnce_ = false;
    std::chrono::steady_clock::time_point askedAt_{};
    std::unique_ptr<SerialQueue> queue_;
};

} // namespace norlo
