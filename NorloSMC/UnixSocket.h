#pragma once
// Small helpers over blocking Unix-domain stream sockets, shared by the socket clients and servers.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace norlo {

struct UnixSocket {
    // Longest path a socket address holds, without its terminating zero byte.
    static size_t maxPathLength();
    static bool fitsPath(std::string_view path) { return !path.empty() && path.size() <= maxPathLength(); }

    // A connected stream socket, or -1 (errno tells why; ENAMETOOLONG for a path that does not fit).
    // With timeoutSeconds > 0 the socket's send and receive time-outs are set before connecting, so that
    // a listener whose queue is full (a hung peer) cannot hold the caller in connect() either.
    static int connect(const std::string& path, double timeoutSeconds = 0);
    // A listening socket at path, replacing an old socket file there, or -1 (errno tells why).
    static int listen(const std::string& path, int backlog);
    // The next accepted connection. After an error such as running out of descriptors it waits a little
    // before trying again instead of spinning.
    static int acceptNext(int listener);
    // Send and receive time-outs, in seconds.
    static bool setTimeouts(int fd, double seconds);
    // Sends every byte without raising SIGPIPE; false on any failure.
    static bool sendAll(int fd, const void* data, size_t size);
    static bool sendAll(int fd, std::string_view data) { return sendAll(fd, data.data(), data.size()); }
    // Receives exactly size bytes; false on end of stream, error or time-out.
    static bool receiveExact(int fd, void* data, size_t size);
    // The user id of the peer, or -1 when it cannot be told.
    static int64_t peerUid(int fd);
    static void close(int& fd);
};

} // namespace norlo
