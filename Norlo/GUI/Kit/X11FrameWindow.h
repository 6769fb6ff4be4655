#pragma once
// A small X window of its own for a drawing that changes at every frame (the wind lines). Painting such a
// drawing through Qt's backing store costs, at each of its 30 frames a second, a posted repaint, the repaint
// manager's walk and, as the same pixels were just sent through shared memory, a round trip to the X server
// before Qt paints over them again (two more wake-ups a frame: the interface thread's wait and Qt's X event
// reader's). Here a frame is one PutImage of the few kilobytes it covers into a child window placed over
// its widget, sent without waiting for anything.
//
// The window takes no input (its input shape is empty: the pointer acts on what lies beneath it, as the
// widget is transparent for the mouse) and sits exactly over its widget, which goes on painting itself
// beneath it (for grabs and for the frames the window does not show). It shows frames only while the widget
// can be seen whole, nothing of the window covering it or cutting it off; otherwise, and on every platform
// but X11 (the tests' offscreen platform among them), `show` declines and the widget paints as usual.

#include <cstdint>

#include <QAbstractNativeEventFilter>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QWidget>

namespace norlo {

class X11FrameWindow final : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    explicit X11FrameWindow(QWidget* owner);
    ~X11FrameWindow() override;
    X11FrameWindow(const X11FrameWindow&) = delete;
    X11FrameWindow& operator=(const X11FrameWindow&) = delete;

    // Whether the application runs on X11, where the window can be made.
    static bool isAvailable();
    // Whether `widget` can be seen whole within its window: it and its parents shown, no parent cutting
    // it off, and no widget stacked above it (a later sibling of it or of a parent) overlapping it.
    static bool showsWhole(const QWidget* widget);

    // Shows `frame` (the owner's size in device pixels, RGB32) over the owner, making or moving the window
    // as needed. False when it cannot now (not X11, the owner not seen whole, a pixel format or size the
    // window cannot take): the window is then taken away and the owner must paint the frame itself.
    bool show(const QImage& frame);
    // Takes the window away (the owner paints again).
    void hide();
    bool isShown() const { return window_ != 0; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

signals:
    // The X server lost the window's pixels (it was uncovered or mapped again): the owner shows its frame
    // again.
    void exposed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool ensureWindow(std::uint32_t parent, const QRect& place);
    void put(const QImage& frame);
    void destroyWindow();

    QPointer<QWidget> owner_;
    std::uint32_t parent_ = 0; // the top-level's X window the window was made in
    std::uint32_t window_ = 0;
    std::uint32_t gc_ = 0;
    std::uint8_t depth_ = 0;
    QRect place_; // in the parent, device pixels
    bool filtering_ = false;
};

} // namespace norlo
