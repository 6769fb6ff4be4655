#include "NorloSMC/ControlListener.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "NorloCore/RemoteWire.h"
#include "NorloSMC/UnixSocket.h"
#include "NorloSMC/UserPrivateDirectory.h"

namespace norlo {

namespace {

void logToStandardError(const std::string& line) {
    std::string text = "norlo: " + line + "\n";
    ssize_t written = ::write(STDERR_FILENO, text.data(), text.size());
    (void)written;
}

} // namespace

std::optional<std::string> ControlListener::defaultSocketPath() {
    auto directory = UserPrivateDirectory::find();
    if (!directory) {
        return std::nullopt;
    }
    return *directory + "/" + std::string(socketName);
}

ControlListener::ControlListener(std::string socketPath, Handler handler, Log log,
                                 std::chrono::milliseconds waitLimit, std::optional<uid_t> user)
    : path_(std::move(socketPath)), handler_(std::make_shared<const Handler>(std::move(handler))),
      log_(log ? std::move(log) : Log(logToStandardError)), waitLimit_(waitLimit),
      user_(user.value_or(::getuid())) {}

ControlListener::~ControlListener() {
    stop();
}

void ControlListener::start() {
    std::lock_guard guard(lock_);
    if (running_) {
        return;
    }
    running_ = true;
    if (acceptThread_.joinable()) {
        acceptThread_.join();
    }
    acceptThread_ = std::thread([this] { serve(); });
}

void ControlListener::stop() {
    int descriptor = -1;
    {
        std::lock_guard guard(lock_);
        running_ = false;
        descriptor = listener_;
        listener_ = -1;
    }
    // close() alone does not wake a thread blocked in accept() on Linux, and the number could be
    // reused under it: shut the socket down first, close it only after the thread has ended.
    if (descriptor >= 0) {
        ::shutdown(descriptor, SHUT_RDWR);
    }
    if (acceptThread_.joinable() && acceptThread_.get_id() != std::this_thread::get_id()) {
        acceptThread_.join();
    }
    if (descriptor >= 0) {
        ::close(descriptor);
        ::unlink(path_.c_str());
    }
    // No new connection comes now. Those still open stop reading (a client that sent nothing gets no
    // answer) and their threads are joined; a handler already running finishes first.
    std::list<Connection> open;
    {
        std::lock_guard guard(connectionsLock_);
        for (auto& c : connections_) {
            if (c.descriptor >= 0) {
                ::shutdown(c.descriptor, SHUT_RD);
            }
        }
        open.splice(open.end(), connections_);
    }
    for (auto& c : open) {
        if (c.thread.joinable() && c.thread.get_id() != std::this_thread::get_id()) {
            c.thread.join();
        }
    }
}

bool ControlListener::listening() const {
    std::lock_guard guard(lock_);
    return listener_ >= 0;
}

int ControlListener::bind() {
    // Whatever is at the path goes: a socket left by an earlier run, or anything else.
    ::unlink(path_.c_str());
    int descriptor = UnixSocket::listen(path_, backlog);
    if (descriptor < 0) {
        int error = errno;
        std::string reason =
            error == ENAMETOOLONG ? "the path does not fit a socket address" : std::strerror(error);
        log_("control socket " + path_ + ": " + reason + "; other programs cannot reach Norlo");
        return -1;
    }
    ::chmod(path_.c_str(), 0600);
    return descriptor;
}

void ControlListener::serve() {
    std::signal(SIGPIPE, SIG_IGN);
    int descriptor = bind();
    if (descriptor < 0) {
        return;
    }
    {
        std::lock_guard guard(lock_);
        if (!running_) {
            ::close(descriptor);
            ::unlink(path_.c_str());
            return;
        }
        listener_ = descriptor;
    }
    while (true) {
        {
            std::lock_guard guard(lock_);
            if (!running_) {
                break;
            }
        }
        int connection = ::accept4(descriptor, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) {
            if (errno == EBADF || errno == EINVAL) {
                break;
            }
            continue;
        }
        if (UnixSocket::peerUid(connection) != static_cast<int64_t>(user_)) {
            // Another user's process gets the refusal without its request being read.
            UnixSocket::setTimeouts(connection, std::chrono::duration<double>(waitLimit_).count());
            write(RemoteReply::refusal(RemoteReply::Code::refused, "not permitted"), connection);
            ::close(connection);
            continue;
        }
        reapConnections();
        if (!serveConnection(connection)) {
            // No thread to be had: the client sees the connection close unanswered.
            ::close(connection);
        }
    }
    ::unlink(path_.c_str());
}

bool ControlListener::serveConnection(int connection) {
    std::lock_guard guard(connectionsLock_);
    auto& record = connections_.emplace_back();
    record.descriptor = connection;
    try {
        record.thread = std::thread([this, &record, connection, handler = handler_, waitLimit = waitLimit_] {
            try {
                exchange(connection, *handler, waitLimit);
            } catch (...) {
                // Nothing may leave the thread; the client sees the connection close unanswered.
            }
            std::lock_guard done(connectionsLock_);
            ::close(connection);
            record.descriptor = -1;
            record.finished = true;
        });
    } catch (const std::system_error&) {
        connections_.pop_back();
        return false;
    }
    return true;
}

void ControlListener::reapConnections() {
    std::list<Connection> ended;
    {
        std::lock_guard guard(connectionsLock_);
        for (auto it = connections_.begin(); it != connections_.end();) {
            auto next = std::next(it);
            if (it->finished) {
                ended.splice(ended.end(), connections_, it);
            }
            it = next;
        }
    }
    for (auto& c : ended) {
        c.thread.join();
    }
}

void ControlListener::exchange(int connection, const Handler& handler, std::chrono::milliseconds waitLimit) {
    UnixSocket::setTimeouts(connection, std::chrono::duration<double>(waitLimit).count());
    // A request may arrive in several pieces: read until its line ends, the peer stops sending, the line
    // is longer than any request, or the wait limit for the whole line has passed.
    const auto deadline = std::chrono::steady_clock::now() + waitLimit;
    std::string buffer;
    char chunk[1024];
    while (buffer.size() <= RemoteWire::maxBytes && buffer.find('\n') == std::string::npos) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            break;
        }
        pollfd ready{connection, POLLIN, 0};
        int polled = ::poll(&ready, 1, int(std::min<std::int64_t>(left.count(), 60'000)));
        if (polled < 0 && errno == EINTR) {
            continue;
        }
        if (polled <= 0) {
            break;
        }
        std::size_t room = RemoteWire::maxBytes + 1 - buffer.size();
        ssize_t received = ::recv(connection, chunk, std::min(sizeof chunk, room), 0);
        if (received < 0 && errno == EINTR) {
            continue;
        }
        if (received <= 0) {
            break;
        }
        buffer.append(chunk, static_cast<std::size_t>(received));
    }
    if (buffer.empty()) {
        return;
    }
    auto decoded = RemoteWire::decodeCommand(RemoteWire::firstLine(buffer));
    if (auto* refusal = std::get_if<RemoteReply>(&decoded)) {
        write(*refusal, connection);
        return;
    }
    // A handler that throws leaves the connection unanswered (caught by the thread); the client
    // reports the answer as unreadable.
    write(handler(std::get<RemoteCommand>(decoded)), connection);
}

bool ControlListener::write(const RemoteReply& reply, int connection) {
    std::string line;
    try {
        line = RemoteWire::encode(reply);
    } catch (const std::exception&) {
        return false;
    }
    return UnixSocket::sendAll(connection, line);
}

} // namespace norlo
