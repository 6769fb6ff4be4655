#pragma once
// Whether a top-level window can be seen, as one word that everything moving in that window obeys (the
// wind lines, the rolling figures, the spinning fan glyphs, the X-ray's air, the model's display frame):
// nothing in a window nobody sees draws frames, and whatever moves carries on at once when it is seen
// again. It follows only what Qt reports on every platform:
// - the window hidden or minimised (its show, hide and window-state events);
// - its native window not exposed (its expose events): unmapped on X11 (minimised by a window manager, on
//   another desktop), on Wayland also once the compositor stops asking for frames (a surface it does not
//   show: Qt then counts the window unexposed);
// - its frame wholly outside every screen (its moves and the screens' geometry).
// A window shown counts as seen until the window system says otherwise, as a new one is. A window covered
// by others counts as seen wherever the platform does not say otherwise (Qt keeps such a window exposed on
// X11). One sight per top-level window, made on first use and owned by the window.
//
// It also paces the frames of what moves by the window system's own word: after a frame, the frame pulse
// asks the window for the next (`askFrame`, `QWindow::requestUpdate`), and the window's members wait until
// it is answered. Where the compositor answers frame callbacks (Wayland) it stops answering a surface it
// does not show, minimised or hidden, and whatever moves there stops by itself, even where nothing says that
// the window is out of sight (xdg-shell has no minimised state). Elsewhere Qt answers within a few
// milliseconds, and the pacing changes nothing.

#include <QObject>
#include <QPointer>

class QScreen;
class QWidget;
class QWindow;

namespace norlo {

class WindowSight final : public QObject {
    Q_OBJECT
public:
    ~WindowSight() override;
    WindowSight(const WindowSight&) = delete;
    WindowSight& operator=(const WindowSight&) = delete;

    // The sight of `widget`'s top-level window, made on first use (nullptr for none).
    static WindowSight* of(QWidget* widget);
    // The sight of `widget`'s top-level window if one was made (nullptr otherwise).
    static WindowSight* existing(const QWidget* widget);
    // Whether `widget`'s window was last found out of sight; false while no sight follows it.
    static bool isCovered(const QWidget* widget);
    // Runs `onChange` in `receiver`'s context whenever `widget`'s window goes out of sight or comes back,
    // making the sight if need be; `followed` keeps the sight connected so far (a widget moved to another
    // window follows that one's too).
    template <typename OnChange>
    static void follow(QWidget* widget, QPointer<WindowSight>& followed, QObject* receiver,
                       OnChange onChange) {
        WindowSight* sight = of(widget);
        if (sight != nullptr && sight != followed) {
            followed = sight;
            connect(sight, &WindowSight::changed, receiver, onChange);
        }
    }

    // Out of sight: hidden, minimised, unexposed or off every screen.
    bool covered() const { return covered_; }

    // Asks the window system for the window's next frame; until it answers, the window awaits it.
    void askFrame();
    bool awaitsFrame() const { return awaitsFrame_; }

signals:
    // The window went out of sight or came back.
    void changed(bool covered);
    // The window system answered the frame asked for, or the window was shown or exposed anew.
    void frameCame();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit WindowSight(QWidget* window);
    // Follows the window's present native window (made anew when Qt replaces it).
    void followHandle();
    void watchScreen(QScreen* screen);
    // Decides again, and says so when the answer changed.
    void decide();
    // No longer awaiting a frame (answered, or a window shown anew asks for no answer to an old question).
    void frameAnswered();
    // Whether the window's frame lies wholly outside every screen.
    bool offScreens() const;

    QWidget* window_;
    QPointer<QWindow> handle_;
    bool unexposed_ = false; // Qt's last exposure of the native window was of nothing
    bool covered_ = false;
    bool awaitsFrame_ = false; // asked for a frame the window system has not answered yet
};

} // namespace norlo
