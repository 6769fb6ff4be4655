// logind's part in a resume, for the real-path test: owns org.freedesktop.login1 on the bus named by its
// argument and says PrepareForSleep(false), "the machine has just woken", every 200 ms until it is ended.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QTimer>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        return 64;
    }
    QDBusConnection bus = QDBusConnection::connectToBus(QString::fromLocal8Bit(argv[1]), "logind");
    if (!bus.isConnected() || !bus.registerService("org.freedesktop.login1")) {
        return 1;
    }
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&bus] {
        QDBusMessage woke = QDBusMessage::createSignal("/org/freedesktop/login1",
                                                       "org.freedesktop.login1.Manager", "PrepareForSleep");
        woke << false;
        bus.send(woke);
    });
    timer.start(200);
    return QCoreApplication::exec();
}
