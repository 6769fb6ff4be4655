#include "Norlo/AppCore/Services/CommandHandOver.h"

#include "NorloCore/Localization.h"

namespace norlo {

CommandHandOver::CommandHandOver(std::function<void()> wakeOwner) : wakeOwner_(std::move(wakeOwner)) {}

RemoteReply CommandHandOver::closedReply() {
    return RemoteReply::refusal(RemoteReply::Code::refused, L("Norlo is shutting down."));
}

RemoteReply CommandHandOver::timedOutReply() {
    return RemoteReply::refusal(RemoteReply::Code::refused,
                                L("Norlo is busy; the command was not carried out."));
}

RemoteReply CommandHandOver::submit(const RemoteCommand& command, std::chrono::milliseconds limit) {
    auto request = std::make_shared<Request>();
    request->command = command;
    std::unique_lock guard(mutex_);
    if (closed_) {
        return closedReply();
    }
    queue_.push_back(request);
    wakeOwner_(); // under the lock: close() cannot slip in between and end the owner
    bool done = answered_.wait_for(guard, limit, [&] { return request->reply.has_value() || closed_; });
    if (!done && request->taken) {
        // Already running on the owner's thread: its reply says what happened, so wait for it.
        answered_.wait(guard, [&] { return request->reply.has_value(); });
    }
    if (request->reply) {
        return *request->reply;
    }
    request->abandoned = true; // the owner skips it: a refused command never runs later
    return done ? closedReply() : timedOutReply();
}

void CommandHandOver::runPending(const Perform& perform) {
    for (;;) {
        std::shared_ptr<Request> request;
        {
            std::lock_guard guard(mutex_);
            if (closed_ || queue_.empty()) {
                return;
            }
            request = queue_.front();
            queue_.pop_front();
            if (request->abandoned) {
                continue;
            }
            request->taken = true;
        }
        // Runs without the lock: the model may take its time; the waiting thread gives up at its limit.
        RemoteReply reply = perform(request->command);
        {
            std::lock_guard guard(mutex_);
            request->reply = std::move(reply);
        }
        answered_.notify_all();
    }
}

void CommandHandOver::close() {
    {
        std::lock_guard guard(mutex_);
        closed_ = true;
        queue_.clear();
        wakeOwner_ = nullptr;
    }
    answered_.notify_all();
}

} // namespace norlo
