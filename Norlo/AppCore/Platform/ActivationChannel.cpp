#include "Norlo/AppCore/Platform/ActivationChannel.h"

#include <cerrno>
#include <utility>

#include <QSocketNotifier>
#include <QTimer>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "NorloSMC/UnixSocket.h"

namespace norlo {

ActivationChannel::ActivationChannel(std::string path, std::function<std::string(const std::string&)> onLine,
                                     QObject* parent, std::chrono::milliseconds lineDeadline)
    : QObject(parent), path_(std::move(path)), onLine_(std::move(onLine)), lineDeadline_(lineDeadline) {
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
    connect(notifier_, &QSocketNotifier::activated, this, &ActivationChannel::acceptPending);
}

ActivationChannel::~ActivationChannel() {
    while (!peers_.empty()) {
        drop(peers_.begin());
    }
    if (fd_ >= 0) {
        ::close(fd_);
        ::unlink(path_.c_str());
    }
}

void ActivationChannel::acceptPending() {
    while (int(peers_.size()) < maxPending) {
        int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (c < 0) {
            return;
        }
        // Only this user's own launches may ask.
        int64_t peer = UnixSocket::peerUid(c);
        if (peer != int64_t(::getuid()) && peer != 0) {
            ::close(c);
            continue;
        }
        auto it = peers_.insert(peers_.end(), Peer{c, {}, nullptr, nullptr});
        it->notifier = new QSocketNotifier(c, QSocketNotifier::Read, this);
        connect(it->notifier, &QSocketNotifier::activated, this, [this, it] { readFrom(it); });
        it->deadline = new QTimer(this);
        it->deadline->setSingleShot(true);
        connect(it->deadline, &QTimer::timeout, this, [this, it] { drop(it); });
        it->deadline->start(lineDeadline_);
        readFrom(it); // the line may be there already
    }
    // Full: stop accepting until a connection ends, so a flood cannot spin the main thread.
    notifier_->setEnabled(false);
}

void ActivationChannel::readFrom(std::list<Peer>::iterator peer) {
    char buf[512];
    for (;;) {
        ssize_t n = ::recv(peer->fd, buf, sizeof buf, 0);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return; // more may come before the deadline
        }
        if (n <= 0) {
            drop(peer); // closed without a whole line: nothing to act on
            return;
        }
        peer->text.append(buf, size_t(n));
        auto nl = peer->text.find('\n');
        if (nl != std::string::npos) {
            std::string line = peer->text.substr(0, nl);
            int fd = std::exchange(peer->fd, -1); // kept open for the answer
            drop(peer);
            std::string answer = onLine_ ? onLine_(line) : std::string();
            // One short line into a local socket's buffer; a peer that has gone, or reads nothing, only
            // loses its answer: the main thread never waits for it.
            if (!answer.empty()) {
                ssize_t sent = ::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
                (void)sent;
            }
            ::close(fd);
            return;
        }
        if (peer->text.size() >= size_t(maxLine)) {
            drop(peer);
            return;
        }
    }
}

void ActivationChannel::drop(std::list<Peer>::iterator peer) {
    // Deleted later: drop() may run from the notifier's or the timer's own signal.
    peer->notifier->setEnabled(false);
    peer->notifier->deleteLater();
    peer->deadline->stop();
    peer->deadline->deleteLater();
    if (peer->fd >= 0) {
        ::close(peer->fd);
    }
    peers_.erase(peer);
    if (notifier_ && !notifier_->isEnabled()) {
        notifier_->setEnabled(true);
    }
}

} // namespace norlo
