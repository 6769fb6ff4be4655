#pragma once
// The air layer's clock of an X-ray view: a repeating timer that runs only while the view wants motion
// and is on screen (shown, its window not minimised, not unmapped and not wholly covered by other
// windows). It watches the view and its window itself, so a view only says when what it wants may have
// changed.

#include <functional>

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWindow>

class QWidget;

namespace norlo {

class XrayAirTimer : public QObject {
    Q_OBJECT
public:
    // `wanted` says whether the view has motion to show; `tick` runs on every timeout.
    XrayAirTimer(QWidget* owner, int intervalMilliseconds, std::function<bool()> wanted,
                 std::function<void()> tick);

    // Starts or stops the timer by `wanted` and whether the owner is on screen.
    void refresh();
    bool isActive() const { return timer_.isActive(); }
    // Whether the window system last said the window cannot be seen (unmapped or wholly covered).
    bool isObscured() const { return obscured_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchWindow();
    void watchHandle();

    QWidget* owner_;
    QWidget* window_ = nullptr;
    QPointer<QWindow> handle_; // the native window, for its exposure
    bool obscured_ = false;
    std::function<bool()> wanted_;
    QTimer timer_;
};

} // namespace norlo
