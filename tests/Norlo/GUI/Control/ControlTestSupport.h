#pragma once
// Input and look-up helpers for the fan-control widget tests: real mouse and key events through QTest,
// drags as press, moves and release, and a colour probe.

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>

#include "support/ColourProbe.h"

namespace norlo::test {

inline void settle() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// Shows a widget at a size so that its layouts run.
inline void showAt(QWidget& widget, QSize size) {
    widget.resize(size);
    widget.show();
    settle();
}

// Press at `from`, move through each point of `path` with the button held, release at the last.
inline void drag(QWidget* widget, QPoint from, std::initializer_list<QPoint> path) {
    QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, from);
    QPoint last = from;
    for (const QPoint& to : path) {
        QMouseEvent move(QEvent::MouseMove, QPointF(to), widget->mapToGlobal(QPointF(to)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &move);
        last = to;
    }
    QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, last);
}

inline QColor pixel(QWidget& widget, QPoint at) {
    return widget.grab().toImage().pixelColor(at);
}

template <typename T> T* findChildWhere(QWidget& root, const std::function<bool(T*)>& pick) {
    for (T* child : root.findChildren<T*>()) {
        if (pick(child)) {
            return child;
        }
    }
    return nullptr;
}

} // namespace norlo::test
