/*
 * Hosts one content widget in a frameless top-level window and keeps it at the window's size
 * through swaps and resizes. The two ways of showing differ in whether the window takes
 * activation, and each sets the attribute anew, since the value left by the other would otherwise
 * stay in force. Hiding is reported from the hide event, so the signal does not depend on who
 * asked for it.
 */
#include "Norlo/GUI/Panel/NotchPanelWindow.h"

#include <QResizeEvent>
#include <QWindow>

#include "Norlo/GUI/Panel/X11ActiveWindow.h"

namespace norlo {

NotchPanelWindow::NotchPanelWindow(QWidget* content, bool translucent)
    : QWidget(nullptr,
              Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::NoDropShadowWindowHint),
      content_(content), translucent_(translucent) {
    // Transparency needs a compositor; without one the window's transparent parts would show black.
    setAttribute(Qt::WA_TranslucentBackground, translucent_);
    setAttribute(Qt::WA_NoSystemBackground, translucent_);
    setWindowTitle("Norlo");
    content_->setParent(this);
    content_->move(0, 0);
    // The window exists now so the desktop can be told before it is first shown.
    X11ActiveWindow::stickToAllDesktops(static_cast<unsigned long>(winId()));
}

void NotchPanelWindow::replaceContent(QWidget* content) {
    QWidget* old = content_;
    content_ = content;
    content_->setParent(this);
    content_->setGeometry(rect());
    content_->show();
    // Putting the current content in again must not delete it.
    if (old && old != content_) {
        old->hide();
        old->deleteLater();
    }
}

void NotchPanelWindow::showPassive() {
    setAttribute(Qt::WA_ShowWithoutActivating, true);
    show();
    raise();
}

void NotchPanelWindow::showKey() {
    setAttribute(Qt::WA_ShowWithoutActivating, false);
    show();
    raise();
    activateWindow();
}

void NotchPanelWindow::hangFrom(QWidget* window) {
    hangsFrom_ = window;
    if (window == nullptr) {
        return;
    }
    // A top-level widget has no QWindow until its native window is created; asking for the id
    // creates it, so windowHandle() below has something to return.
    window->winId();
    if (QWindow* handle = windowHandle()) {
        handle->setTransientParent(window->windowHandle());
    }
}

void NotchPanelWindow::resizeEvent(QResizeEvent* event) {
    content_->resize(event->size());
    QWidget::resizeEvent(event);
}

void NotchPanelWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    emit hidden();
}

} // namespace norlo
