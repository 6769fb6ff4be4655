// A resume from suspend, told by logind's PrepareForSleep signal on a private bus of the test's own: the
// watch tells it, and the model puts the fans under command back.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "Norlo/AppCore/Platform/SleepWatch.h"
#include "support/WaitUntil.h"
#include "tests/Norlo/AppCore/Model/ModelHarness.h"

namespace norlo {

namespace {

// A message bus of the test's own, with a stand-in for logind on it.
class PrivateBus {
public:
    PrivateBus() {
        const QString daemon = QStandardPaths::findExecutable("dbus-daemon");
        if (daemon.isEmpty() || !folder_.isValid()) {
            return;
        }
        address_ = "unix:path=" + folder_.path() + "/bus";
        // A plain fork and exec: the sanitizers follow those, where QProcess's own way of starting a child is
        // beyond ThreadSanitizer.
        const std::string program = daemon.toStdString();
        const std::string address = "--address=" + address_.toStdString();
        pid_ = ::fork();
        if (pid_ == 0) {
            ::execl(program.c_str(), program.c_str(), "--session", "--nofork", "--nopidfile", address.c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        if (pid_ < 0 || !test::waitUntil([&] { return QFileInfo::exists(folder_.path() + "/bus"); })) {
            address_.clear();
            return;
        }
        logind_ = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address_, "logind"));
        if (!logind_->isConnected() || !logind_->registerService(SleepWatch::service)) {
            address_.clear();
        }
    }
    ~PrivateBus() {
        if (logind_) {
            QDBusConnection::disconnectFromBus("logind");
        }
        QDBusConnection::disconnectFromBus("watcher");
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    bool isUp() const { return !address_.isEmpty(); }
    QDBusConnection watcherConnection() const { return QDBusConnection::connectToBus(address_, "watcher"); }
    // logind's signal, sent again until `heard` holds: the watcher learns who owns logind's name from the
    // bus, and a signal sent before that is not taken for logind's.
    bool prepareForSleepUntil(bool sleeping, const std::function<bool()>& heard) {
        return test::waitUntil(
            [&] {
                QDBusMessage signal =
                    QDBusMessage::createSignal(SleepWatch::path, SleepWatch::interface, SleepWatch::signal);
                signal << sleeping;
                logind_->send(signal);
                for (int i = 0; i < 10; ++i) {
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
                }
                return heard();
            },
            std::chrono::seconds(30), std::chrono::milliseconds(20));
    }

private:
    QTemporaryDir folder_;
    pid_t pid_ = -1;
    QString address_;
    std::unique_ptr<QDBusConnection> logind_;
};

TEST(SleepWatchTest, OnlyTheWakingSignalTellsAResume) {
    PrivateBus bus;
    if (!bus.isUp()) {
        GTEST_SKIP() << "no dbus-daemon to run a private bus with";
    }
    SleepWatch watch(bus.watcherConnection());
    ASSERT_TRUE(watch.isWatching());
    int resumed = 0;
    QObject::connect(&watch, &SleepWatch::resumed, [&] { ++resumed; });
    ASSERT_TRUE(bus.prepareForSleepUntil(false, [&] { return resumed > 0; }));
    // Going to sleep is no resume (the signal's slot called as the bus calls it, so that no earlier signal
    // still on its way can be miscounted).
    const int before = resumed;
    ASSERT_TRUE(QMetaObject::invokeMethod(&watch, "prepareForSleep", Q_ARG(bool, true)));
    EXPECT_EQ(resumed, before);
    ASSERT_TRUE(QMetaObject::invokeMethod(&watch, "prepareForSleep", Q_ARG(bool, false)));
    EXPECT_EQ(resumed, before + 1);
}

TEST(SleepWatchTest, AResumeWritesTheHeldFansAgain) {
    PrivateBus bus;
    if (!bus.isUp()) {
        GTEST_SKIP() << "no dbus-daemon to run a private bus with";
    }
    test::ModelHarness h;
    auto model = h.make();
    model->setFanModes({SheetModel::Mode::constant, SheetModel::Mode::automatic});
    model->setFanTargets({3200, 2000});
    SleepWatch watch(bus.watcherConnection());
    QObject::connect(&watch, &SleepWatch::resumed, model.get(), &SheetModel::systemResumed);
    h.service->clearRecord();
    ASSERT_TRUE(bus.prepareForSleepUntil(false, [&] { return !h.service->calls().empty(); }));
    EXPECT_EQ(h.service->calls().front(), test::target(0, 3200));
}

} // namespace

} // namespace norlo
