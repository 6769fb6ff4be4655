#include "Norlo/GUI/Kit/QuitOnClose.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace norlo {

QuitOnClose::QuitOnClose(QWidget* window, std::function<bool()> applies, std::function<bool()> quit,
                         std::function<void()> bringBack)
    : QObject(window), window_(window), applies_(std::move(applies)), quit_(std::move(quit)),
      bringBack_(std::move(bringBack)) {
    window->installEventFilter(this);
}

bool QuitOnClose::anotherWindowShows(const QWidget* except) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w == except || !w->isVisible() || w->isMinimized()) {
            continue;
        }
        const Qt::WindowType type = w->windowType();
        const QWindow* handle = w->windowHandle();
        if ((type == Qt::Window || type == Qt::Dialog) && !(handle && handle->transientParent())) {
            return true;
        }
    }
    return false;
}

bool QuitOnClose::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && event->type() == QEvent::Close) {
        // Asked on the next turn: the close may still be refused, and the quit rules may show a dialog,
        // which is no thing to run inside another window's close.
        QTimer::singleShot(0, this, &QuitOnClose::closed);
    }
    return false;
}

void QuitOnClose::closed() {
    if (!window_ || window_->isVisible() || !applies_ || !applies_()) {
        return;
    }
    if (quit_ && quit_()) {
        return;
    }
    if (bringBack_) {
        bringBack_();
    }
}

} // namespace norlo
