#pragma once
// Hands commands from the control socket's connection threads to the main thread and their replies back,
// with a time limit: a connection thread never waits for the main thread longer than the limit, and once
// the hand-over is closed (the application quits) every waiting and later command is refused at once, so
// a command arriving in the last moment of a quit never reaches objects being destroyed.
//
// Shared between the main thread's owner and the connection threads; only the owner drains it.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "NorloCore/RemoteCommand.h"
#include "NorloCore/RemoteReply.h"

namespace norlo {

class CommandHandOver {
public:
    using Perform = std::function<RemoteReply(const RemoteCommand&)>;

    // Below the command line's own wait for an answer, so that the client hears the refusal.
    static constexpr std::chrono::milliseconds defaultLimit{1500};

    // wakeOwner: asks the owning thread to call runPending() soon; called from submitting threads, never
    // after close().
    explicit CommandHandOver(std::function<void()> wakeOwner);

    // Any thread but the owner's: queues the command, wakes the owner and waits for the reply, at most
    // limit for the owner to take it up (a command the owner has begun is waited for). Refused at once when
    // closed; refused after the limit when not begun (the command is then never run).
    RemoteReply submit(const RemoteCommand& command, std::chrono::milliseconds limit = defaultLimit);
    // The owner's thread: runs every queued command that is still awaited and hands its reply back.
    void runPending(const Perform& perform);
    // The owner's thread: refuses every waiting and later command; the wake is never called again.
    void close();

    static RemoteReply closedReply();
    static RemoteReply timedOutReply();

private:
    struct Request {
        RemoteCommand command;
        std::optional<RemoteReply> reply;
        bool taken = false;     // the owner is running it
        bool abandoned = false; // its submitter gave up before the owner took it
    };

    std::mutex mutex_;
    std::condition_variable answered_;
    std::deque<std::shared_ptr<Request>> queue_;
    std::function<void()> wakeOwner_;
    bool closed_ = false;
};

} // namespace norlo
