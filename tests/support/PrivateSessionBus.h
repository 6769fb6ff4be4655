#pragma once
// A session bus of the test's own: a dbus-daemon started for it, with nothing registered on it but what
// the test puts there, so no desktop's services leak in. Connections to it are named and dropped with it.

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace norlo::test {

class PrivateSessionBus {
public:
    // Far beyond a daemon's start on a loaded machine; a guard against a hang, never a timing check.
    static constexpr int startGuardMs = 60000;

    PrivateSessionBus() {
        daemon_.setProgram(QStringLiteral("dbus-daemon"));
        daemon_.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"),
                              QStringLiteral("--nosyslog"), QStringLiteral("--print-address=1")});
        daemon_.start();
        if (!daemon_.waitForStarted(startGuardMs)) {
            return;
        }
        while (!daemon_.canReadLine() && daemon_.waitForReadyRead(startGuardMs)) {
        }
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    }

    ~PrivateSessionBus() {
        for (const QString& name : names_) {
            QDBusConnection::disconnectFromBus(name);
        }
        daemon_.terminate();
        daemon_.waitForFinished(startGuardMs);
    }

    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    // Empty when the daemon could not be started (not installed).
    const QString& address() const { return address_; }
    bool running() const { return !address_.isEmpty(); }

    // A new connection to the bus, under a name of its own.
    QDBusConnection connect() {
        const QString name = QStringLiteral("norlo-test-bus-%1-%2").arg(quintptr(this)).arg(names_.size());
        names_ << name;
        return QDBusConnection::connectToBus(address_, name);
    }

private:
    QProcess daemon_;
    QString address_;
    QStringList names_;
};

} // namespace norlo::test
