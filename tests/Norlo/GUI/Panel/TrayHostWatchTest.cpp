// The desktop's tray as read from a session bus of the test's own: nothing on it, a watcher without a
// host, a watcher with one, and each of them coming and going while the watch runs.
#include <memory>

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "Norlo/GUI/Panel/TrayHostWatch.h"
#include "support/PrivateSessionBus.h"
#include "tests/Norlo/GUI/Panel/FakeStatusNotifierWatcher.h"

using namespace norlo;

namespace {

// Far beyond a bus's answer on a loaded machine: a guard against a hang, never a timing check.
constexpr int busHangGuardMs = 60000;

bool trayWatchSettlesOn(const TrayHostWatch& watch, bool available) {
    return QTest::qWaitFor([&] { return watch.known() && watch.available() == available; }, busHangGuardMs);
}

} // namespace

TEST(TrayHostWatchTest, ReadsTheBusAsItIsAtTheStart) {
    struct Case {
        const char* what;
        bool watcher;
        bool host;
        bool available;
    };
    const Case cases[] = {
        {"no watcher on the bus (GNOME without its AppIndicator extension)", false, false, false},
        {"a watcher with no host registered yet", true, false, false},
        {"a watcher and its host", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::PrivateSessionBus bus;
        if (!bus.running()) {
            GTEST_SKIP() << "no dbus-daemon to start a bus with";
        }
        std::unique_ptr<test::FakeStatusNotifierWatcher> watcher;
        if (c.watcher) {
            watcher = std::make_unique<test::FakeStatusNotifierWatcher>(bus.connect(), c.host);
            ASSERT_TRUE(watcher->registerOnBus());
        }
        TrayHostWatch watch(bus.connect(), false);
        EXPECT_FALSE(watch.known()) << "the bus is asked, not waited for";
        ASSERT_TRUE(trayWatchSettlesOn(watch, c.available));
        EXPECT_EQ(watch.statusNotifierHost(), c.available);
    }
}

TEST(TrayHostWatchTest, FollowsTheWatcherAndItsHostsComingAndGoing) {
    test::PrivateSessionBus bus;
    if (!bus.running()) {
        GTEST_SKIP() << "no dbus-daemon to start a bus with";
    }
    TrayHostWatch watch(bus.connect(), false);
    ASSERT_TRUE(trayWatchSettlesOn(watch, false));
    QSignalSpy changes(&watch, &TrayHost::changed);

    // A panel starts: its watcher first, then its host registers with it.
    auto watcher = std::make_unique<test::FakeStatusNotifierWatcher>(bus.connect(), false);
    ASSERT_TRUE(watcher->registerOnBus());
    watcher->setHostRegistered(true);
    ASSERT_TRUE(trayWatchSettlesOn(watch, true));
    EXPECT_GE(changes.count(), 1);

    // Its host leaves, and comes back.
    watcher->setHostRegistered(false);
    ASSERT_TRUE(trayWatchSettlesOn(watch, false));
    watcher->setHostRegistered(true);
    ASSERT_TRUE(trayWatchSettlesOn(watch, true));

    // The panel quits: its watcher's name goes, and with it the tray.
    watcher.reset();
    ASSERT_TRUE(trayWatchSettlesOn(watch, false));

    // Another desktop's tray starts with its host in place.
    test::FakeStatusNotifierWatcher again(bus.connect(), true);
    ASSERT_TRUE(again.registerOnBus());
    ASSERT_TRUE(trayWatchSettlesOn(watch, true));
}

TEST(TrayHostWatchTest, NoSessionBusIsNoTrayAtOnce) {
    TrayHostWatch watch(QDBusConnection(QStringLiteral("norlo-test-no-such-bus")), false);
    EXPECT_TRUE(watch.known());
    EXPECT_FALSE(watch.available());
}
