/*
 * Combines two independent sources into one answer: the X11 selection, read at once, and the
 * session bus, asked asynchronously. A change of the watcher service's owner or of its hosts leads
 * to a new question or straight to settle(), and each reply passes through answered() on its way
 * there. Questions are numbered so that a late reply cannot overwrite newer knowledge.
 */
#include "Norlo/GUI/Panel/TrayHostWatch.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusVariant>

#include "Norlo/GUI/Panel/X11Selections.h"

namespace norlo {

TrayHostWatch::TrayHostWatch(QObject* parent) : TrayHostWatch(QDBusConnection::sessionBus(), true, parent) {}

TrayHostWatch::TrayHostWatch(QDBusConnection bus, bool xembed, QObject* parent)
    : TrayHost(parent), bus_(std::move(bus)) {
    // No value means there is no such selection to follow, so neither the state nor the watch is
    // set up.
    if (xembed && X11Selections::owned(X11Selections::Kind::xembedTray).has_value()) {
        xembedTray_ = *X11Selections::owned(X11Selections::Kind::xembedTray);
        X11Selections::watch(this, X11Selections::Kind::xembedTray, [this](bool owned) {
            if (owned != xembedTray_) {
                xembedTray_ = owned;
                emit changed();
            }
        });
    }
    if (!bus_.isConnected()) {
        statusNotifierHost_ = false; // no session bus: no host can register
        return;
    }
    serviceWatch_ = new QDBusServiceWatcher(QString::fromLatin1(watcherService), bus_,
                                            QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(serviceWatch_, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& newOwner) {
                if (newOwner.isEmpty()) {
                    ++question_; // what was asked of the old watcher no longer counts
                    settle(false);
                } else {
                    ask();
                }
            });
    // A host registering or leaving changes the watcher's answer.
    for (const char* signal : {"StatusNotifierHostRegistered", "StatusNotifierHostUnregistered"}) {
        // The bus connects by slot name as text, so renaming ask() or making it an ordinary method
        // would break this at run time, not when compiling.
        bus_.connect(QString::fromLatin1(watcherService), QString::fromLatin1(watcherPath),
                     QString::fromLatin1(watcherService), QString::fromLatin1(signal), this, SLOT(ask()));
    }
    ask();
}

bool TrayHostWatch::available() const {
    return xembedTray_ || statusNotifierHost_.value_or(false);
}

// The bus alone decides this, since it is the source whose first answer can still be pending.
bool TrayHostWatch::known() const {
    return statusNotifierHost_.has_value();
}

void TrayHostWatch::ask() {
    // If two questions are out, the reply to number 1 finds the counter at 2 and is dropped.
    const int question = ++question_;
    QDBusMessage get = QDBusMessage::createMethodCall(
        QString::fromLatin1(watcherService), QString::fromLatin1(watcherPath),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QString::fromLatin1(watcherService) << QStringLiteral("IsStatusNotifierHostRegistered");
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(get, askTimeoutMs), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this, pending, question] {
        // The watcher is still emitting its signal, so it cannot be deleted on the spot.
        pending->deleteLater();
        answered(pending->reply(), question);
    });
}

void TrayHostWatch::answered(const QDBusMessage& reply, int question) {
    if (question != question_) {
        return;
    }
    // No watcher (the name has no owner), a watcher that does not answer, or one without a host: no tray.
    bool host = false;
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
        // A property read over the bus arrives wrapped in a variant of its own, hence the two
        // steps to the bool.
        host = qvariant_cast<QDBusVariant>(reply.arguments().constFirst()).variant().toBool();
    }
    settle(host);
}

void TrayHostWatch::settle(std::optional<bool> statusNotifierHost) {
    // Both old answers are read before the assignment. A first reply of "no host" leaves
    // available() at false but turns known() true, and that too is announced.
    const bool wasAvailable = available();
    const bool wasKnown = known();
    statusNotifierHost_ = statusNotifierHost;
    if (available() != wasAvailable || known() != wasKnown) {
        emit changed();
    }
}

} // namespace norlo
