#pragma once
// Tells when the machine resumes from suspend, from logind's PrepareForSleep signal on the system bus
// (false: the machine has just woken). Where no logind answers, the model still sees a resume on the
// clocks (SuspendClock).

#include <QDBusConnection>
#include <QObject>

namespace norlo {

class SleepWatch : public QObject {
    Q_OBJECT
public:
    static constexpr const char* service = "org.freedesktop.login1";
    static constexpr const char* path = "/org/freedesktop/login1";
    static constexpr const char* interface = "org.freedesktop.login1.Manager";
    static constexpr const char* signal = "PrepareForSleep";

    // Watches the given bus (the system bus in the application; a private one in tests).
    explicit SleepWatch(QDBusConnection bus = QDBusConnection::systemBus(), QObject* parent = nullptr);
    // Whether the signal could be subscribed to (false without a bus).
    bool isWatching() const { return watching_; }

signals:
    void resumed();

private slots:
    void prepareForSleep(bool sleeping);

private:
    bool watching_ = false;
};

} // namespace norlo
