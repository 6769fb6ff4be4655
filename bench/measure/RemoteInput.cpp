// Pointer and keyboard input for a window on a Wayland desktop of GNOME's compositor (mutter), which no
// X11 tool reaches: the compositor's remote-desktop interface on the session bus, as a person's clicks and
// keys. The compositor keeps a session only while the connection that made it lives, so one process reads
// the steps from its standard input, one a line:
//   to X Y          the pointer to (X, Y) of the screen
//   click           a left click where the pointer is
//   key NAME...     presses the keys in order and lets them go in reverse (a chord: key Control_L m)
//   wait MS         waits (the compositor takes the steps in order)
// Exits 1 when the session cannot be had, 2 on a step it cannot take.
#include <iostream>
#include <string>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QStringList>
#include <QThread>

namespace {

constexpr int leftButton = 0x110; // BTN_LEFT
// Far enough to reach the top left corner from anywhere on any screen: the pointer stops at the edges.
constexpr double toCorner = -100000;

// The keysyms of the keys the measurements use.
unsigned keysym(const std::string& name) {
    if (name == "Control_L") {
        return 0xffe3;
    }
    if (name == "Escape") {
        return 0xff1b;
    }
    if (name == "Alt_L") {
        return 0xffe9;
    }
    if (name == "Tab") {
        return 0xff09;
    }
    if (name.size() == 1) {
        return static_cast<unsigned char>(name[0]);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QDBusConnection bus = QDBusConnection::sessionBus();
    QDBusInterface desktop("org.gnome.Mutter.RemoteDesktop", "/org/gnome/Mutter/RemoteDesktop",
                           "org.gnome.Mutter.RemoteDesktop", bus);
    const QDBusReply<QDBusObjectPath> made = desktop.call("CreateSession");
    if (!made.isValid()) {
        std::cerr << "remote-input: no remote-desktop session: " << made.error().message().toStdString()
                  << "\n";
        return 1;
    }
    QDBusInterface session("org.gnome.Mutter.RemoteDesktop", made.value().path(),
                           "org.gnome.Mutter.RemoteDesktop.Session", bus);
    if (const QDBusMessage started = session.call("Start"); started.type() == QDBusMessage::ErrorMessage) {
        std::cerr << "remote-input: the session does not start: " << started.errorMessage().toStdString()
                  << "\n";
        return 1;
    }
    const auto step = [&](const char* method, const QVariantList& arguments) {
        const QDBusMessage reply = session.callWithArgumentList(QDBus::Block, method, arguments);
        if (reply.type() == QDBusMessage::ErrorMessage) {
            std::cerr << "remote-input: " << method << ": " << reply.errorMessage().toStdString() << "\n";
            return false;
        }
        return true;
    };
    std::string line;
    while (std::getline(std::cin, line)) {
        const QStringList words = QString::fromStdString(line).split(' ', Qt::SkipEmptyParts);
        if (words.isEmpty()) {
            continue;
        }
        bool done = false;
        if (words[0] == "to" && words.size() == 3) {
            done = step("NotifyPointerMotionRelative", {toCorner, toCorner}) &&
                   step("NotifyPointerMotionRelative", {words[1].toDouble(), words[2].toDouble()});
        } else if (words[0] == "click") {
            done = step("NotifyPointerButton", {leftButton, true}) &&
                   step("NotifyPointerButton", {leftButton, false});
        } else if (words[0] == "key" && words.size() > 1) {
            done = true;
            for (qsizetype i = 1; i < words.size() && done; ++i) {
                done = step("NotifyKeyboardKeysym", {keysym(words[i].toStdString()), true});
            }
            for (qsizetype i = words.size() - 1; i >= 1 && done; --i) {
                done = step("NotifyKeyboardKeysym", {keysym(words[i].toStdString()), false});
            }
        } else if (words[0] == "wait" && words.size() == 2) {
            QThread::msleep(words[1].toULong());
            done = true;
        }
        if (!done) {
            std::cerr << "remote-input: cannot take the step \"" << line << "\"\n";
            return 2;
        }
        std::cout << "ok" << std::endl; // the step was taken
    }
    session.call("Stop");
    return 0;
}
