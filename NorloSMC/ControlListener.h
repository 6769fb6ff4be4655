#pragma once
// The running application's end of the control socket: accepts on a thread of its own, serves each
// connection on a further thread, reads one request line, hands the command to the handler and
// writes its one reply line back. Only processes of one user are served: the process's own.

#include <chrono>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include <sys/types.h>

#include "NorloCore/RemoteCommand.h"
#include "NorloCore/RemoteReply.h"

namespace norlo {

class ControlListener {
public:
    // Runs one command and gives its reply; called on a connection thread.
    using Handler = std::function<RemoteReply(const RemoteCommand&)>;
    // Takes one diagnostic line (without line feed); the default writes "norlo: " and the line to
    // standard error.
    using Log = std::function<void(const std::string&)>;

    static constexpr std::string_view socketName = "norlo-control.sock";
    // How long a connection waits for its request and for its reply to be taken.
    static constexpr std::chrono::milliseconds timeout{2000};
    static constexpr int backlog = 8;

    // "norlo-control.sock" in the user's private directory; worked out on every use. Absent when
    // there is no private directory (the command line then finds nothing to talk to).
    static std::optional<std::string> defaultSocketPath();

    // Opens nothing. `user`: whose processes are served, the process's own user when absent (tests serve
    // another to see the peer check refuse).
    ControlListener(std::string socketPath, Handler handler, Log log = {},
                    std::chrono::milliseconds waitLimit = timeout, std::optional<uid_t> user = std::nullopt);
    // Stops.
    ~ControlListener();
    ControlListener(const ControlListener&) = delete;
    ControlListener& operator=(const ControlListener&) = delete;

    const std::string& path() const { return path_; }

    // Starts the accepting thread, which binds and listens; returns at once. A second call while
    // started does nothing, also after a failed bind (which is logged once).
    void start();
    // Wakes and joins the accepting thread, closes the socket and removes its file, then ends every
    // connection still open (its reading stops at once) and joins its thread: after stop() no thread of
    // this listener calls the handler.
    void stop();
    // True while the socket is bound and listening.
    bool listening() const;

private:
    void serve();
    // The listening descriptor, or -1 (logged).
    int bind();
    static void exchange(int connection, const Handler& handler, std::chrono::milliseconds waitLimit);
    static bool write(const RemoteReply& reply, int connection);
    // Starts a thread for one connection; false when none can be had.
    bool serveConnection(int connection);
    // Joins the threads of connections that have ended.
    void reapConnections();

    struct Connection {
        int descriptor = -1; // -1 once closed by its thread
        bool finished = false;
        std::thread thread;
    };

    const std::string path_;
    const std::shared_ptr<const Handler> handler_;
    const Log log_;
    const std::chrono::milliseconds waitLimit_;
    const uid_t user_;
    mutable std::mutex lock_; // guards listener_ and running_
    int listener_ = -1;
    bool running_ = false;
    std::thread acceptThread_;
    std::mutex connectionsLock_; // guards connections_ and their descriptors
    std::list<Connection> connections_;
};

} // namespace norlo
