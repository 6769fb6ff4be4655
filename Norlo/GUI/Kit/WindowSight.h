#pragma once
// Whether a top-level window is wholly covered by other windows or off the screen, as one word that
// everything moving in that window obeys (the wind lines, the rolling figures, the spinning fan glyphs, the
// model's display frame): a covered window is treated as off screen, so nothing in it draws frames nobody
// sees, and whatever moves carries on when the window is uncovered. Qt 6.4 keeps a covered window exposed;
// the X server's visibility events say so (`X11Visibility`). An unmapped one (minimised, on another
// desktop) Qt no longer counts exposed, which the window's exposures say; no visibility event comes for
// it. One sight per top-level window, made on first use and owned by the window; without X11 (the tests'
// offscreen platform) a window is covered only when `setCovered` says so.

#include <QObject>
#include <QPointer>

class QWidget;
class QWindow;

namespace norlo {

class X11Visibility;

class WindowSight final : public QObject {
    Q_OBJECT
public:
    ~WindowSight() override;
    WindowSight(const WindowSight&) = delete;
    WindowSight& operator=(const WindowSight&) = delete;

    // The sight of `widget`'s top-level window, made on first use (nullptr for none).
    static WindowSight* of(QWidget* widget);
    // Whether `widget`'s window was last said to be wholly covered; false while no sight follows it.
    static bool isCovered(const QWidget* widget);
    // Runs `onChange` in `receiver`'s context whenever `widget`'s window is covered or uncovered, making
    // the sight if need be; `followed` keeps the sight connected so far (a widget moved to another window
    // follows that one's too).
    template <typename OnChange>
    static void follow(QWidget* widget, QPointer<WindowSight>& followed, QObject* receiver,
                       OnChange onChange) {
        WindowSight* sight = of(widget);
        if (sight != nullptr && sight != followed) {
            followed = sight;
            connect(sight, &WindowSight::changed, receiver, onChange);
        }
    }

    bool covered() const { return covered_; }
    // Whether other windows wholly cover it, as the window system says (the X server's events; tests say
    // it directly). An unmapped window counts as covered whatever this says.
    void setCovered(bool covered);

signals:
    // The window was covered or uncovered.
    void changed(bool covered);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit WindowSight(QWidget* window);
    // Follows the window's present native window (made anew when Qt replaces it).
    void follow();
    // Covered while obscured or unexposed; says so when that changes.
    void decide();

    QWidget* window_;
    QPointer<QWindow> handle_;
    quintptr id_ = 0; // the native window followed
    X11Visibility* visibility_ = nullptr;
    bool obscured_ = false;  // other windows cover it wholly
    bool unexposed_ = false; // Qt's last exposure of it was of nothing
    bool covered_ = false;
};

} // namespace norlo
