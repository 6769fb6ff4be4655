#pragma once
// The panel's top-level window: frameless, transparent around its card, above other windows and on every
// desktop. It hosts the panel view and takes the first click like any other.

#include <QWidget>

namespace norlo {

class NotchPanelWindow : public QWidget {
    Q_OBJECT
public:
    explicit NotchPanelWindow(QWidget* content);

    QWidget* content() const { return content_; }
    // Puts new content in place of the old at the window's size; the old is hidden and deleted once
    // control returns to the event loop (it may be the sender of what led here).
    void replaceContent(QWidget* content);
    // Ordered in front without taking the keyboard (the collapsed band).
    void showPassive();
    // Ordered in front and given the keyboard (the open panel).
    void showKey();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* content_;
};

} // namespace norlo
