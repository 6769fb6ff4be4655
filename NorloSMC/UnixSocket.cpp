/*
 * Opens, accepts and drives Unix-domain stream sockets as plain descriptors that the caller owns
 * and must close. Connecting and listening share makeAddress, and on failure they close the
 * half-made socket and put back the errno of the call that failed, since close may change it. The
 * transfer loops hide short transfers and signals, so a caller sees either the full size moved or
 * false.
 */
#include "NorloSMC/UnixSocket.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace norlo {

namespace {

bool makeAddress(const std::string& path, sockaddr_un& address) {
    // A zero byte inside the path would end it early and name another file, so it is refused with
    // the same errno as an empty or overlong path.
    if (!UnixSocket::fitsPath(path) || path.find('\0') != std::string::npos) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.data(), path.size());
    return true;
}

} // namespace

size_t UnixSocket::maxPathLength() {
    return sizeof(sockaddr_un::sun_path) - 1;
}

int UnixSocket::connect(const std::string& path, double timeoutSeconds) {
    sockaddr_un address;
    if (!makeAddress(path, address))
        return -1;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // Zero or a negative value leaves the socket blocking without a limit.
    if (timeoutSeconds > 0 && !setTimeouts(fd, timeoutSeconds)) {
        int saved = errno;
        ::close(fd);
        errno = saved;
        return -1;
    }
    int rc;
    do {
        rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        int saved = errno;
        ::close(fd);
        errno = saved;
        return -1;
    }
    return fd;
}

int UnixSocket::listen(const std::string& path, int backlog) {
    sockaddr_un address;
    if (!makeAddress(path, address))
        return -1;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // Only a socket file is replaced; anything else at the path stays and the bind fails.
    struct stat st;
    // Binding to a path that exists fails, so a socket file left there must go first. lstat does
    // not follow links, so a symbolic link to a socket stays.
    if (::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode))
        ::unlink(path.c_str());
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, backlog) != 0) {
        int saved = errno;
        ::close(fd);
        errno = saved;
        return -1;
    }
    return fd;
}

int UnixSocket::acceptNext(int listener) {
    for (;;) {
        int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0)
            return fd;
        // These errors would come back on each try, so the loop ends here; closing or shutting
        // down the listener leads to this exit.
        if (errno == EBADF || errno == EINVAL || errno == ENOTSOCK)
            return -1; // no listening socket any more
        if (errno != EINTR && errno != ECONNABORTED)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

bool UnixSocket::setTimeouts(int fd, double seconds) {
    timeval tv{};
    // Whole seconds and the rest are split: 2.5 becomes 2 s and 500000 µs.
    tv.tv_sec = time_t(seconds);
    tv.tv_usec = suseconds_t(std::lround((seconds - double(tv.tv_sec)) * 1e6));
    return ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) == 0 &&
           ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv) == 0;
}

bool UnixSocket::sendAll(int fd, const void* data, size_t size) {
    auto p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = ::send(fd, p, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        // Part of the data may already be sent when this fails, so the stream cannot be picked up
        // at a message boundary.
        if (n <= 0)
            return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

bool UnixSocket::receiveExact(int fd, void* data, size_t size) {
    auto p = static_cast<char*>(data);
    while (size > 0) {
        ssize_t n = ::recv(fd, p, size, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

// The wider signed result keeps -1 apart from every 32-bit user id.
int64_t UnixSocket::peerUid(int fd) {
    ucred cred{};
    socklen_t length = sizeof cred;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0 || length != sizeof cred)
        return -1;
    return int64_t(cred.uid);
}

void UnixSocket::close(int& fd) {
    if (fd >= 0)
        ::close(fd);
    // Clearing the caller's variable makes a second close harmless, even if the number has since
    // been given to another file.
    fd = -1;
}

} // namespace norlo
