#pragma once
// The application's side of the helper protocol: one persistent connection to the helper daemon,
// short blocking exchanges, one retry on a fresh connection.

#include <mutex>
#include <optional>
#include <string>

#include "NorloSMC/HelperProtocol.h"

namespace norlo {

class HelperClient {
public:
    static constexpr const char* defaultSocketPath = "/var/run/norlo-helper.sock";
    // Bounds each send and each receive of one attempt, unless the client is given another bound.
    static constexpr double timeoutSeconds = 1;
    static constexpr size_t maxReplyBytes = 256;

    // The one client the application uses, on the daemon's socket.
    static HelperClient& shared();

    explicit HelperClient(std::string socketPath, double timeout = timeoutSeconds);
    ~HelperClient();
    HelperClient(const HelperClient&) = delete;
    HelperClient& operator=(const HelperClient&) = delete;

    // The daemon's reply, or absent when none could be had (not reachable, lost or unreadable twice, or a
    // command that cannot be encoded).
    std::optional<HelperReply> send(const HelperCommand& command);
    // Whether "hello 1" is answered "ok 1".
    bool isAvailable();
    // The daemon's protocol version, from its answer to "hello 1".
    std::optional<int64_t> handshake();
    // The daemon's build fingerprint (or "unknown").
    std::optional<std::string> reportedBuild();

    const std::string& path() const { return path_; }

private:
    std::optional<HelperReply> exchange(const HelperCommand& command);
    std::optional<HelperReply> attempt(const std::string& line);
    int connection();

    const std::string path_;
    const double timeout_;
    // Serialises every exchange and guards fd_.
    std::mutex lock_;
    int fd_ = -1;
};

} // namespace norlo
