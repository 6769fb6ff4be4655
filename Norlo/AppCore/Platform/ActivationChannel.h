#pragma once
// A per-user socket through which a second launch reaches the running copy: one line per connection,
// "activate" or "url <text>", and for a URL one answer line back (the reply of its command), so that the
// launch that handed it over can say what happened.

#include <chrono>
#include <functional>
#include <list>
#include <string>

#include <QObject>

#include "Norlo/Launch/ActivationAddress.h"

class QSocketNotifier;
class QTimer;

namespace norlo {

class ActivationChannel : public QObject {
    Q_OBJECT
public:
    static constexpr int maxLine = ActivationAddress::maxLine;
    // How long a launch may take to send its whole line; a slower peer is dropped.
    static constexpr std::chrono::milliseconds defaultLineDeadline{2000};
    // Connections read at the same time; a flood beyond this waits in the listen queue.
    static constexpr int maxPending = 8;

    // Listens on path (mode 0600, a stale socket file replaced); lines arrive on the main thread, and what
    // onLine returns is sent back as the answer (nothing when empty) before the connection closes. The
    // main thread never waits on a peer: each connection is read as its bytes come, and dropped when its
    // line has not ended within lineDeadline.
    ActivationChannel(std::string path, std::function<std::string(const std::string& line)> onLine,
                      QObject* parent = nullptr,
                      std::chrono::milliseconds lineDeadline = defaultLineDeadline);
    ~ActivationChannel() override;

    bool listening() const { return fd_ >= 0; }

private:
    struct Peer {
        int fd = -1;
        std::string text;
        QSocketNotifier* notifier = nullptr;
        QTimer* deadline = nullptr;
    };

    void acceptPending();
    void readFrom(std::list<Peer>::iterator peer);
    void drop(std::list<Peer>::iterator peer);

    std::string path_;
    std::function<std::string(const std::string&)> onLine_;
    std::chrono::milliseconds lineDeadline_;
    int fd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    std::list<Peer> peers_;
};

} // namespace norlo
