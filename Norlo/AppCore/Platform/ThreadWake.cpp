/*
 * Ties an eventfd to a notifier on the constructing thread: notify() adds to the counter from any
 * thread, and drain() empties it and runs the callback on the owning thread.
 */
#include "Norlo/AppCore/Platform/ThreadWake.h"

#include <cerrno>
#include <cstdint>

#include <QObject>
#include <QSocketNotifier>

#include <sys/eventfd.h>
#include <unistd.h>

namespace norlo {

ThreadWake::ThreadWake(std::function<void()> onWake) : onWake_(std::move(onWake)) {
    fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (fd_ < 0) {
        fallback_ = std::make_unique<QObject>();
        return;
    }
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { drain(); });
}

ThreadWake::~ThreadWake() {
    notifier_.reset(); // stop watching before the descriptor goes
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

void ThreadWake::notify() {
    if (fd_ < 0) {
        // Each notify() queues its own call here, so wakes are not folded together.
        QMetaObject::invokeMethod(
            fallback_.get(), [this] { onWake_(); }, Qt::QueuedConnection);
        return;
    }
    const std::uint64_t one = 1;
    ssize_t n;
    do {
        n = ::write(fd_, &one, sizeof one);
    } while (n < 0 && errno == EINTR);
    // EAGAIN means the counter is at its maximum: a wake is pending anyway.
}

void ThreadWake::drain() {
    std::uint64_t count = 0;
    ssize_t n;
    do {
        // One read returns the whole count and resets it to zero: three notifications before it
        // give a count of 3 and one callback.
        n = ::read(fd_, &count, sizeof count);
    } while (n < 0 && errno == EINTR);
    if (n == ssize_t(sizeof count) && onWake_) {
        onWake_();
    }
}

} // namespace norlo
