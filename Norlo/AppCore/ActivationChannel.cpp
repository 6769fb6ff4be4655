/*
 * Listens on a Unix stream socket and passes the first line of an accepted connection to a
 * callback. The constructor sets up the socket and a notifier, which calls acceptOne when a
 * connection waits. If a setup step fails, the constructor returns before fd_ is set, so nothing
 * listens and the destructor leaves the path alone.
 */
#include "Norlo/AppCore/ActivationChannel.h"

#include <cerrno>

#include <QSocketNotifier>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace norlo {

ActivationChannel::ActivationChannel(std::string path, std::function<void(const std::string&)> onLine,
                                     QObject* parent)
    : QObject(parent), path_(std::move(path)), onLine_(std::move(onLine)) {
    sockaddr_un addr{};
    if (!ActivationAddress::fill(addr, path_)) {
        return;
    }
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        return;
    }
    struct stat st {};
    if (::lstat(path_.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) {
        ::unlink(path_.c_str()); // left by a copy that crashed; we hold the single-instance lock
    }
    // Clearing these bits leaves the socket file at most mode 0600. The umask belongs to the whole
    // process, so it is put back right after the bind.
    mode_t old = ::umask(0177);
    bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && ::listen(fd, 4) == 0;
    ::umask(old);
    if (!ok) {
        ::close(fd);
        return;
    }
    fd_ = fd;
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &ActivationChannel::acceptOne);
}

ActivationChannel::~ActivationChannel() {
    if (fd_ >= 0) {
        ::close(fd_);
        ::unlink(path_.c_str());
    }
}

void ActivationChannel::acceptOne() {
    int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (c < 0) {
        return;
    }
    // Only this user's own launches may ask.
    ucred cred{};
    socklen_t len = sizeof cred;
    if (::getsockopt(c, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 ||
        (cred.uid != ::getuid() && cred.uid != 0)) {
        ::close(c);
        return;
    }
    // The limit applies to each recv, so a silent peer ends the loop after a second.
    timeval tv{1, 0};
    ::setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    std::string text;
    char buf[512];
    // Size is tested before each read, so text can reach at most maxLine + 511 bytes.
    while (text.size() < size_t(maxLine) && text.find('\n') == std::string::npos) {
        ssize_t n = ::recv(c, buf, sizeof buf, 0);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        text.append(buf, size_t(n));
    }
    ::close(c);
    auto nl = text.find('\n');
    if (nl == std::string::npos) {
        return; // only whole lines are acted on
    }
    text.resize(nl);
    if (onLine_) {
        onLine_(text);
    }
}

} // namespace norlo
