#pragma once
// A per-user socket through which a second launch reaches the running copy: one line per connection,
// "activate" or "url <text>".

#include <functional>
#include <string>

#include <QObject>

#include "Norlo/Launch/ActivationAddress.h"

class QSocketNotifier;

namespace norlo {

class ActivationChannel : public QObject {
    Q_OBJECT
public:
    static constexpr int maxLine = ActivationAddress::maxLine;

    // Listens on path (mode 0600, a stale socket file replaced); lines arrive on the main thread.
    ActivationChannel(std::string path, std::function<void(const std::string& line)> onLine,
                      QObject* parent = nullptr);
    ~ActivationChannel() override;

    bool listening() const { return fd_ >= 0; }

private:
    void acceptOne();

    std::string path_;
    std::function<void(const std::string&)> onLine_;
    int fd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace norlo
