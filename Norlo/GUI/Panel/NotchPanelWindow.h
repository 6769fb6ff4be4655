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
