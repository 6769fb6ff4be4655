#include "Norlo/AppCore/Platform/ActivationChannel.h"

#include <cerrno>

#include <QSocketNotifier>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "NorloSMC/UnixSocket.h"

namespace norlo {

ActivationChannel::ActivationChannel(std::string path, std::function<void(const std::string&)> onLine,
                                     QObject* parent)
    : QObject(parent), path_(std::move(path)), onLine_(std::move(onLine)) {
    // A socket file left by a copy that crashed is replaced (we hold the single-instance lock); the
    // socket is made 0600 from the start.
    mode_t old = ::umask(0177);
    int fd = UnixSocket::listen(path_, 4);
    ::umask(old);
    if (fd < 0) {
        return;
    }
    // Accepted only when the notifier says a connection waits; never block the main thread.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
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
    int64_t peer = UnixSocket::peerUid(c);
    if (peer != int64_t(::getuid()) && peer != 0) {
        ::close(c);
        return;
    }
    timeval tv{1, 0};
    ::setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    std::string text;
    char buf[512];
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
