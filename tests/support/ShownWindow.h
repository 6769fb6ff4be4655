#pragma once
// Shows a window and waits for what a test means by "shown": exposed, painted once, and the work that
// posted delivered. A fixed number of turns of the event loop promises none of that: on a loaded machine a
// paint of the first show could still arrive after them, in the middle of what the test counts.

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QObject>
#include <QTest>
#include <QWidget>

namespace norlo::test {

// Turns the event loop until a turn delivers nothing: work posted by the work it delivered (a deferred
// rebuild, then its repaint) runs too. Bounded, so that something that posts at every turn cannot hang.
inline void deliverPending() {
    constexpr int maxTurns = 200;
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    for (int turn = 0; turn < maxTurns; ++turn) {
        QCoreApplication::sendPostedEvents();
        if (dispatcher == nullptr || !dispatcher->processEvents(QEventLoop::AllEvents)) {
            return;
        }
    }
}

// Shows `window` and returns once it is exposed and it or a child has been painted, then delivers what
// that posted. False when that did not happen within a bound far beyond any normal run (a guard against a
// hang, not a timing check).
inline bool showPainted(QWidget& window) {
    struct FirstPaint : QObject {
        QWidget* root = nullptr;
        bool painted = false;
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Paint && watched->isWidgetType()) {
                auto* widget = static_cast<QWidget*>(watched);
                painted = painted || widget == root || root->isAncestorOf(widget);
            }
            return QObject::eventFilter(watched, event);
        }
    } first;
    first.root = &window;
    QCoreApplication::instance()->installEventFilter(&first);
    window.show();
    constexpr int boundMs = 20000;
    const bool shown = QTest::qWaitForWindowExposed(&window, boundMs) &&
                       QTest::qWaitFor([&] { return first.painted; }, boundMs);
    QCoreApplication::instance()->removeEventFilter(&first);
    deliverPending();
    return shown;
}

} // namespace norlo::test
