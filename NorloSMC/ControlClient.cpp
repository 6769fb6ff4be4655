/*
 * Carries one command to the application over a Unix socket and turns the outcome into a reply or
 * an error. The steps run in a fixed order: check the socket file, connect, encode, send, read
 * once, decode. Once connected, each way out closes the descriptor, and nothing is kept between
 * calls, so each send opens its own connection.
 */
#include "NorloSMC/ControlClient.h"

#include <cerrno>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "NorloCore/RemoteWire.h"
#include "NorloSMC/UnixSocket.h"

namespace norlo {

std::string_view toString(ControlClientError error) {
    switch (error) {
    case ControlClientError::notRunning:
        return "notRunning";
    case ControlClientError::unreadable:
        return "unreadable";
    case ControlClientError::timedOut:
        return "timedOut";
    }
    return "unreadable";
}

// Reverses toString by comparing with each error's text, so the spelling must match exactly. A new
// error has to join this list as well, or its text gives nullopt.
std::optional<ControlClientError> parseControlClientError(std::string_view raw) {
    for (auto error :
         {ControlClientError::notRunning, ControlClientError::unreadable, ControlClientError::timedOut}) {
        if (toString(error) == raw) {
            return error;
        }
    }
    return std::nullopt;
}

bool ControlClient::socketIsOurs() const {
    struct stat st {};
    // stat follows symbolic links, so the owner and type tested are those of the link's target.
    return ::stat(path_.c_str(), &st) == 0 && st.st_uid == ::getuid() && S_ISSOCK(st.st_mode);
}

int ControlClient::connection() const {
    // The limit is passed in seconds: 2000 ms becomes 2.0.
    return UnixSocket::connect(path_, std::chrono::duration<double>(waitLimit_).count());
}

std::variant<RemoteReply, ControlClientError> ControlClient::send(const RemoteCommand& command) const {
    if (!socketIsOurs()) {
        return ControlClientError::notRunning;
    }
    int fd = connection();
    if (fd < 0) {
        return ControlClientError::notRunning;
    }
    std::string request;
    try {
        request = RemoteWire::encode(command);
    } catch (const std::exception&) {
        UnixSocket::close(fd);
        return ControlClientError::unreadable;
    }
    if (!UnixSocket::sendAll(fd, request)) {
        UnixSocket::close(fd);
        return ControlClientError::notRunning;
    }
    // One read of one byte more than a request may hold: a longer reply arrives cut and fails to decode.
    std::string buffer(RemoteWire::maxBytes + 1, '\0');
    ssize_t received = 0;
    // A signal can interrupt the wait before any data arrives; that is no answer, so the read
    // starts again.
    do {
        received = ::recv(fd, buffer.data(), buffer.size(), 0);
    } while (received < 0 && errno == EINTR);
    // Saved first because close may overwrite errno, which the time-out test below needs.
    int readError = errno;
    UnixSocket::close(fd);
    if (received < 0 && (readError == EAGAIN || readError == EWOULDBLOCK)) {
        return ControlClientError::timedOut;
    }
    // Zero bytes means that the peer closed the connection without answering.
    if (received <= 0) {
        return ControlClientError::unreadable;
    }
    // Drops the unused zero bytes so that only what arrived is decoded.
    buffer.resize(static_cast<std::size_t>(received));
    if (auto reply = RemoteWire::decodeReply(RemoteWire::firstLine(buffer))) {
        return *reply;
    }
    return ControlClientError::unreadable;
}

} // namespace norlo
