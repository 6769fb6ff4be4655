#pragma once
// Closing a window that is all the application shows asks the application to quit. The quit rules still
// decide (they may ask first); when the application stays, the window comes back, so that it is never left
// running with nothing on screen.

#include <functional>

#include <QObject>
#include <QPointer>

class QWidget;

namespace norlo {

class QuitOnClose : public QObject {
    Q_OBJECT
public:
    // `applies`: whether the closed window was all there was to see (asked once the close is done).
    // `quit`: asks the application to quit; true when it is quitting. `bringBack`: shows the window again.
    QuitOnClose(QWidget* window, std::function<bool()> applies, std::function<bool()> quit,
                std::function<void()> bringBack);

    // Whether a top-level window of the application other than `except` is on screen: a window or a
    // dialog of its own, not a tool window, a pop-up or a sheet.
    static bool anotherWindowShows(const QWidget* except);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void closed();

    QPointer<QWidget> window_;
    std::function<bool()> applies_;
    std::function<bool()> quit_;
    std::function<void()> bringBack_;
};

} // namespace norlo
