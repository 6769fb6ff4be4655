#include "NorloSMC/BoundedWorker.h"

#include <csignal>
#include <pthread.h>

namespace norlo {

struct BoundedWorker::Job {
    enum class State { queued, running, done, dropped };
    std::function<void()> work;
    State state = State::queued;
    bool overdue = false; // its caller gave up while it ran
    std::condition_variable finished;
};

BoundedWorker::BoundedWorker(std::string threadName) {
    // Signals are for the threads that wait for them: started with every signal blocked, this thread
    // never takes a stop request meant for a handler elsewhere (nor is killed by its default action).
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before);
    thread_ = std::thread([this, name = std::move(threadName)] {
        pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
        work();
    });
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

BoundedWorker::~BoundedWorker() {
    {
        std::lock_guard lock(mutex_);
        ending_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

bool BoundedWorker::run(std::function<void()> job, std::chrono::milliseconds wait) {
    auto item = std::make_shared<Job>();
    item->work = std::move(job);
    std::unique_lock lock(mutex_);
    queue_.push_back(item);
    wake_.notify_all();
    if (item->finished.wait_for(lock, wait, [&] { return item->state == Job::State::done; }))
        return true;
    if (item->state == Job::State::queued) {
        item->state = Job::State::dropped;
    } else {
        item->overdue = true;
        ++overdue_;
    }
    return false;
}

bool BoundedWorker::stuck() const {
    std::lock_guard lock(mutex_);
    return overdue_ > 0;
}

void BoundedWorker::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return ending_ || !queue_.empty(); });
        if (ending_)
            return;
        auto item = queue_.front();
        queue_.pop_front();
        if (item->state == Job::State::dropped)
            continue;
        item->state = Job::State::running;
        lock.unlock();
        item->work();
        item->work = nullptr; // what the job holds goes on this thread, not with its last waiter
        lock.lock();
        item->state = Job::State::done;
        if (item->overdue)
            --overdue_;
        item->finished.notify_all();
    }
}

} // namespace norlo
