#pragma once
// The command line's end of the control socket: one command out, one reply back, one attempt.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "NorloCore/RemoteCommand.h"
#include "NorloCore/RemoteReply.h"

namespace norlo {

// Why no reply came back.
enum class ControlClientError {
    notRunning, // no socket of this user at the path, or connecting or sending failed
    unreadable, // the command could not be encoded, or the answer was empty or did not decode
    timedOut,   // the application took the command but did not answer in time; it may still carry it out
};

std::string_view toString(ControlClientError error);
std::optional<ControlClientError> parseControlClientError(std::string_view raw);

class ControlClient {
public:
    // How long the send and the receive each wait.
    static constexpr std::chrono::milliseconds timeout{2000};

    explicit ControlClient(std::string socketPath) : ControlClient(std::move(socketPath), timeout) {}
    ControlClient(std::string socketPath, std::chrono::milliseconds waitLimit)
        : path_(std::move(socketPath)), waitLimit_(waitLimit) {}

    const std::string& path() const { return path_; }

    // Blocks until the exchange ends; never throws.
    std::variant<RemoteReply, ControlClientError> send(const RemoteCommand& command) const;

private:
    // The path is a socket owned by this process's real user.
    bool socketIsOurs() const;
    // A connected socket with its time-outs set, or -1.
    int connection() const;

    std::string path_;
    std::chrono::milliseconds waitLimit_;
};

} // namespace norlo
