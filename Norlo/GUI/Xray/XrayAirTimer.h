#pragma once
// The air layer's clock of an X-ray view: a tick on the window's frame pulse (shared with the other moving
// drawings, so that their repaints meet in one pass) that runs only while the view wants motion and can be
// seen (shown, its window in sight: `WindowSight`). It watches the view and its window itself, so a view
// only says when what it wants may have changed.

#include <functional>

#include <QObject>
#include <QPointer>

class QWidget;

namespace norlo {

class WindowSight;

class XrayAirTimer : public QObject {
    Q_OBJECT
public:
    // `wanted` says whether the view has motion to show; `tick` runs on every timeout.
    XrayAirTimer(QWidget* owner, int intervalMilliseconds, std::function<bool()> wanted,
                 std::function<void()> tick);
    ~XrayAirTimer() override;
    XrayAirTimer(const XrayAirTimer&) = delete;
    XrayAirTimer& operator=(const XrayAirTimer&) = delete;

    // Starts or stops the timer by `wanted` and whether the owner can be seen.
    void refresh();
    bool isActive() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchWindow();
    void start();
    void stop();

    QWidget* owner_;
    QWidget* window_ = nullptr;
    QPointer<WindowSight> sight_;
    std::function<bool()> wanted_;
    std::function<void()> tick_;
    int steps_ = 3; // sixtieths of a second between ticks
};

} // namespace norlo
