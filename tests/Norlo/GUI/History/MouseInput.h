#pragma once
// Mouse input for widget tests: events sent straight to a widget, as the window system would deliver
// them to the widget that holds the implicit grab of a press.

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

namespace norlo::test {

inline void mouse(QWidget* widget, QEvent::Type type, QPoint pos, Qt::MouseButton button,
                  Qt::MouseButtons buttons) {
    const QPointF local(pos);
    QMouseEvent event(type, local, widget->mapToGlobal(local), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

inline void press(QWidget* widget, QPoint pos) {
    mouse(widget, QEvent::MouseButtonPress, pos, Qt::LeftButton, Qt::LeftButton);
}

// A move with the left button held.
inline void drag(QWidget* widget, QPoint pos) {
    mouse(widget, QEvent::MouseMove, pos, Qt::NoButton, Qt::LeftButton);
}

// A move with no button held.
inline void hover(QWidget* widget, QPoint pos) {
    mouse(widget, QEvent::MouseMove, pos, Qt::NoButton, Qt::NoButton);
}

inline void release(QWidget* widget, QPoint pos) {
    mouse(widget, QEvent::MouseButtonRelease, pos, Qt::LeftButton, Qt::NoButton);
}

} // namespace norlo::test
