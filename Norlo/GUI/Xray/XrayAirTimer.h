#pragma once
// The air layer's clock of an X-ray view: a tick on the window's frame pulse (shared with the other moving
// drawings, so that their repaints meet in one pass) that runs only while the view wants motion
// and is on screen (shown, its window not minimised, not unmapped and not wholly covered by other
// windows). It watches the view and its window itself, so a view only says when what it wants may have
// changed.

#include <functional>

#include <QObject>
#include <QPointer>
#include <QWindow>

class QWidget;

namespace norlo {

class X11Visibility;

class XrayAirTimer : public QObject {
    Q_OBJECT
public:
    // `wanted` says whether the view has motion to show; `tick` runs on every timeout.
    XrayAirTimer(QWidget* owner, int intervalMilliseconds, std::function<bool()> wanted,
                 std::function<void()> tick);
    ~XrayAirTimer() override;
    XrayAirTimer(const XrayAirTimer&) = delete;
    XrayAirTimer& operator=(const XrayAirTimer&) = delete;

    // Starts or stops the timer by `wanted` and whether the owner is on screen.
    void refresh();
    bool isActive() const;
    // Whether the window system last said the window cannot be seen (unmapped or wholly covered).
    bool isObscured() const { return obscured_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchWindow();
    void watchHandle();
    // Follows the X server's word on the native window, once there is one.
    void watchVisibility();
    // Whether the window can be seen, by Qt's exposure and the X server's visibility.
    void followExposure();

    QWidget* owner_;
    QWidget* window_ = nullptr;
    QPointer<QWindow> handle_; // the native window, for its exposure
    bool obscured_ = false;
    X11Visibility* visibility_ = nullptr; // the X server's word on the native window
    void start();
    void stop();

    std::function<bool()> wanted_;
    std::function<void()> tick_;
    int steps_ = 3; // sixtieths of a second between ticks
};

} // namespace norlo
