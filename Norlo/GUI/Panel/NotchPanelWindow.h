#pragma once
// The panel's top-level window: frameless, above other windows and on every desktop. It hosts the panel
// view and takes the first click like any other. Where windows are composited it is transparent around its
// card; without a compositor it is opaque and as large as the card. Where the application cannot place
// its own windows (Wayland) it is a child of the main window, which the compositor places over it.

#include <QPointer>
#include <QWidget>

namespace norlo {

class NotchPanelWindow : public QWidget {
    Q_OBJECT
public:
    // `translucent` false: opaque, for a desktop without a compositor.
    explicit NotchPanelWindow(QWidget* content, bool translucent = true);

    bool translucent() const { return translucent_; }
    QWidget* content() const { return content_; }
    // Puts new content in place of the old at the window's size; the old is hidden and deleted once
    // control returns to the event loop (it may be the sender of what led here).
    void replaceContent(QWidget* content);
    // Ordered in front without taking the keyboard (the collapsed band).
    void showPassive();
    // Ordered in front and given the keyboard (the open panel).
    void showKey();
    // Makes the panel a child of this window (its transient parent), which the compositor places it over.
    void hangFrom(QWidget* window);
    QWidget* hangsFrom() const { return hangsFrom_; }

signals:
    // The window was hidden, whoever hid it.
    void hidden();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* content_;
    bool translucent_;
    QPointer<QWidget> hangsFrom_;
};

} // namespace norlo
