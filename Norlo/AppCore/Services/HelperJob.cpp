/*
 * Runs a helper action on a detached thread while the main thread stays free. The two sides meet
 * in Shared: the worker records a request or result under the mutex and notifies, and wake() picks
 * it up on the main thread, where it announces, asks for the password or delivers the outcome.
 * Dropping the job clears the wake pointer, which cuts the worker off from the owner without
 * stopping it.
 */
#include "Norlo/AppCore/Services/HelperJob.h"

#include <chrono>
#include <exception>
#include <thread>

#include "Norlo/AppCore/Platform/AppEvents.h"
#include "Norlo/AppCore/Platform/ThreadWake.h"

namespace norlo {

// Owned jointly by the job and its worker, so it outlives whichever goes first. The mutex guards
// every field.
struct HelperJob::Shared {
    std::mutex mutex;
    std::condition_variable answered;
    // Cleared when the owner goes: the worker then neither wakes it nor waits for it.
    ThreadWake* wake = nullptr;
    bool finished = false;
    Outcome outcome;
    bool announceInstalled = false;
    bool passwordWanted = false;
    // Keeps a later wake from opening a second dialog while the first is still unanswered.
    bool passwordAsked = false;
    bool passwordAnswered = false;
    std::optional<std::string> password;
};

HelperJob::Outcome HelperJob::installerWork(Kind kind, const HelperInstaller::Environment& env) {
    Outcome out;
    out.kind = kind;
    switch (kind) {
    case Kind::install:
        out.failure = HelperInstaller::install(env);
        // Only a successful install is followed by a status read; a removal leaves the status
        // absent.
        if (!out.failure && env.status) {
            out.status = env.status();
        }
        break;
    case Kind::remove:
        out.failure = HelperInstaller::remove(env);
        break;
    case Kind::status:
        out.status = env.status ? env.status() : HelperStatus::notInstalled;
        break;
    }
    return out;
}

HelperJob::HelperJob(Kind kind, HelperInstaller::Environment env, std::function<void(const Outcome&)> done,
                     PasswordPrompt prompt, Work work)
    : shared_(std::make_shared<Shared>()), wake_(std::make_unique<ThreadWake>([this] { wake(); })),
      done_(std::move(done)), prompt_(std::move(prompt)) {
    // Must be set before the thread starts: askPassword takes a null pointer to mean that the
    // owner has gone.
    shared_->wake = wake_.get();
    std::shared_ptr<Shared> shared = shared_;
    // Calls the wake while holding the mutex, so the destructor, which needs the same mutex,
    // cannot destroy it halfway through.
    auto notify = [shared] {
        std::lock_guard lock(shared->mutex);
        if (shared->wake) {
            shared->wake->notify();
        }
    };
    // The worker sleeps between looks at the new daemon: nothing on its thread needs an event loop.
    env.pause = [](double seconds) { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); };
    // Only sets a flag; the event is posted from wake() on the main thread, at the latest with the
    // finished outcome.
    env.helperInstalled = [shared] {
        std::lock_guard lock(shared->mutex);
        shared->announceInstalled = true;
    };
    env.askPassword = [shared, notify]() -> std::optional<std::string> {
        {
            std::lock_guard lock(shared->mutex);
            if (!shared->wake) {
                return std::nullopt;
            }
            shared->passwordWanted = true;
        }
        // Outside the lock, because notify takes the same mutex and would deadlock.
        notify();
        std::unique_lock lock(shared->mutex);
        // The condition also covers an answer that came before the wait began. Clearing the flags
        // afterwards lets a later question start afresh.
        shared->answered.wait(lock, [&] { return shared->passwordAnswered || !shared->wake; });
        shared->passwordWanted = false;
        shared->passwordAnswered = false;
        shared->passwordAsked = false;
        return std::exchange(shared->password, std::nullopt);
    };
    std::thread([kind, env = std::move(env), shared, notify, work = std::move(work)] {
        Outcome out;
        // An exception leaving a thread would end the whole process, so it becomes a Failed
        // outcome with its text.
        try {
            out = work(kind, env);
        } catch (const std::exception& e) {
            out.failure = HelperInstaller::Failure{HelperInstaller::Failure::Failed{e.what()}};
        }
        out.kind = kind;
        if (out.failure && out.failureText.empty()) {
            out.failureText = out.failure->description(env.layout);
        }
        {
            std::lock_guard lock(shared->mutex);
            shared->outcome = std::move(out);
            shared->finished = true;
        }
        notify();
    }).detach();
}

HelperJob::~HelperJob() {
    {
        std::lock_guard lock(shared_->mutex);
        shared_->wake = nullptr;
    }
    // Frees a worker blocked on the password question; it finds no password and reports a
    // cancellation.
    shared_->answered.notify_all();
}

bool HelperJob::isFinished() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->finished;
}

// Collects everything under the lock and acts after releasing it, since an answer given straight
// from the prompt locks the same mutex.
void HelperJob::wake() {
    bool ask = false;
    bool finished = false;
    bool announce = false;
    Outcome outcome;
    {
        std::lock_guard lock(shared_->mutex);
        if (shared_->passwordWanted && !shared_->passwordAsked) {
            shared_->passwordAsked = true;
            ask = true;
        }
        announce = std::exchange(shared_->announceInstalled, false);
        if (shared_->finished && !delivered_) {
            finished = true;
            outcome = shared_->outcome;
        }
    }
    if (announce) {
        AppEvents::shared().post(AppEvents::helperInstalledName);
    }
    if (ask) {
        // A dialog that outlives both job and worker holds only a weak reference, so its late
        // answer does nothing.
        std::weak_ptr<Shared> weak = shared_;
        auto answer = [weak](std::optional<std::string> password) {
            auto shared = weak.lock();
            if (!shared) {
                return;
            }
            {
                std::lock_guard lock(shared->mutex);
                shared->password = std::move(password);
                shared->passwordAnswered = true;
            }
            shared->answered.notify_all();
        };
        if (prompt_) {
            prompt_(answer);
        } else {
            answer(std::nullopt);
        }
    }
    if (finished) {
        // Set before the callback, so a wake arriving from an event loop run inside it cannot
        // deliver twice.
        delivered_ = true;
        if (done_) {
            done_(outcome);
        }
    }
}

} // namespace norlo
