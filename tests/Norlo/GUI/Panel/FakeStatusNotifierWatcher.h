#pragma once
// The org.kde.StatusNotifierWatcher service as a desktop's tray offers it, on a bus of the test's own: it
// answers whether a host is registered, takes items' registrations, and announces hosts coming and going.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>

namespace norlo::test {

class FakeStatusNotifierWatcher final : public QDBusVirtualObject {
public:
    static constexpr const char* service = "org.kde.StatusNotifierWatcher";
    static constexpr const char* path = "/StatusNotifierWatcher";

    // On a connection of its own; `hostRegistered`: whether a tray host has registered with it.
    FakeStatusNotifierWatcher(QDBusConnection connection, bool hostRegistered)
        : connection_(std::move(connection)), host_(hostRegistered) {}

    ~FakeStatusNotifierWatcher() override { leave(); }

    // Takes the service's name on the bus; false when the bus refused it.
    bool registerOnBus() {
        return connection_.registerVirtualObject(QString::fromLatin1(path), this) &&
               connection_.registerService(QString::fromLatin1(service));
    }

    // Gives the name back, as a tray that quits does.
    void leave() {
        connection_.unregisterService(QString::fromLatin1(service));
        connection_.unregisterObject(QString::fromLatin1(path));
    }

    // A host registers (or its last host leaves), announced as the watcher does.
    void setHostRegistered(bool registered) {
        host_ = registered;
        connection_.send(QDBusMessage::createSignal(QString::fromLatin1(path), QString::fromLatin1(service),
                                                    registered
                                                        ? QStringLiteral("StatusNotifierHostRegistered")
                                                        : QStringLiteral("StatusNotifierHostUnregistered")));
    }

    // A copy: the watcher may answer on a thread of its own (a client in the same process that waits for
    // its answer on the main thread).
    QStringList items() const {
        QMutexLocker lock(&itemsLock_);
        return items_;
    }

    QString introspect(const QString&) const override {
        return QStringLiteral(
            "<interface name=\"org.kde.StatusNotifierWatcher\">"
            "<method name=\"RegisterStatusNotifierItem\"><arg name=\"service\" type=\"s\" direction=\"in\"/>"
            "</method>"
            "<property name=\"IsStatusNotifierHostRegistered\" type=\"b\" access=\"read\"/>"
            "<signal name=\"StatusNotifierHostRegistered\"/>"
            "<signal name=\"StatusNotifierHostUnregistered\"/>"
            "</interface>");
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() == QLatin1String("org.freedesktop.DBus.Properties") &&
            message.member() == QLatin1String("Get") && message.arguments().size() == 2 &&
            message.arguments().at(1).toString() == QLatin1String("IsStatusNotifierHostRegistered")) {
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(host_))));
            return true;
        }
        if (message.member() == QLatin1String("RegisterStatusNotifierItem") &&
            !message.arguments().isEmpty()) {
            {
                QMutexLocker lock(&itemsLock_);
                items_ << message.arguments().constFirst().toString();
            }
            connection.send(message.createReply());
            return true;
        }
        return false;
    }

private:
    QDBusConnection connection_;
    bool host_;
    mutable QMutex itemsLock_;
    QStringList items_;
};

} // namespace norlo::test
