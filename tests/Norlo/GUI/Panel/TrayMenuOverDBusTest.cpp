// The tray's menu as a StatusNotifier host reads it over D-Bus. Xfce's Status Tray asks for the menu's
// layout before (or without) announcing that it opens it, and shows a menu of its own when it finds none.
// Runs on an X server and a session bus of its own (ctest's TrayMenuOverDBusTest.OnXvfb); elsewhere it skips.
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include "Norlo/GUI/Kit/Motion.h"
#include "support/LanguageGuard.h"
#include "tests/Norlo/GUI/Panel/FakeStatusNotifierWatcher.h"
#include "tests/Norlo/GUI/Panel/PanelTestSupport.h"

using namespace norlo;

namespace {

// Far beyond any normal run: a guard against a hang, never a timing check.
constexpr int trayGuardMs = 60000;

// The labels of a dbusmenu layout (id, properties, children), depth first, separators as "-".
void collectLabels(const QDBusArgument& node, QStringList& labels) {
    int id = 0;
    QVariantMap properties;
    node.beginStructure();
    node >> id >> properties;
    if (id != 0) {
        labels << (properties.value(QStringLiteral("type")).toString() == QLatin1String("separator")
                       ? QStringLiteral("-")
                       : properties.value(QStringLiteral("label")).toString());
    }
    node.beginArray();
    while (!node.atEnd()) {
        QDBusVariant child;
        node >> child;
        collectLabels(qvariant_cast<QDBusArgument>(child.variant()), labels);
    }
    node.endArray();
    node.endStructure();
}

} // namespace

TEST(TrayMenuOverDBusTest, OnX11AHostThatAsksForTheLayoutFirstFindsTheItems) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    const QString address = QString::fromLocal8Bit(qgetenv("DBUS_SESSION_BUS_ADDRESS"));
    if (x11 == nullptr || x11->connection() == nullptr || address.isEmpty()) {
        GTEST_SKIP() << "needs an X server and a session bus of its own";
    }
    test::LanguageGuard english("en");
    ReduceMotionOverride still(true);
    // The tray host, on a connection of its own: the watcher the item registers with, and the reader.
    // It answers on a thread of its own: Qt asks it, blocking the main thread, whether a host is there.
    QDBusConnection host = QDBusConnection::connectToBus(address, QStringLiteral("norlo-test-tray-host"));
    ASSERT_TRUE(host.isConnected());
    QThread hostThread;
    test::FakeStatusNotifierWatcher watcher(host, true);
    watcher.moveToThread(&hostThread);
    hostThread.start();
    ASSERT_TRUE(watcher.registerOnBus());

    test::PanelHarness h({FakeScreenInfo::externalDisplay()});
    h.tray.present = true;
    NotchPanelController& controller = h.make();
    controller.applySettings();
    ASSERT_TRUE(controller.hasStatusItem());
    ASSERT_TRUE(QTest::qWaitFor([&watcher] { return !watcher.items().isEmpty(); }, trayGuardMs))
        << "the item registers with the tray";

    // GetLayout, with no AboutToShow before it.
    QDBusMessage call =
        QDBusMessage::createMethodCall(watcher.items().constFirst(), QStringLiteral("/MenuBar"),
                                       QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("GetLayout"));
    call << 0 << -1 << QStringList();
    // Asked without blocking: the item answers on this thread.
    QDBusPendingCall pending = host.asyncCall(call, trayGuardMs);
    ASSERT_TRUE(QTest::qWaitFor([&pending] { return pending.isFinished(); }, trayGuardMs));
    const QDBusMessage reply = pending.reply();
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    ASSERT_EQ(reply.arguments().size(), 2);
    QStringList labels;
    collectLabels(qvariant_cast<QDBusArgument>(reply.arguments().at(1)), labels);
    EXPECT_EQ(labels.join(" | ").toStdString(),
              "Open Norlo | Settings… | - | Silent | Balanced | Cool | Max | - | "
              "Boost for 60 s | Return to Auto | - | Quit Norlo");
    watcher.leave();
    hostThread.quit();
    hostThread.wait();
    QDBusConnection::disconnectFromBus(QStringLiteral("norlo-test-tray-host"));
}
