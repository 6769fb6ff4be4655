#pragma once
// An X-ray view's air window and where it shows the air: the view's moving air goes to an X window of its
// own over the view while nothing else is drawn there, and the view paints it again whenever the window
// goes. Both X-ray views hold one.

#include <functional>

#include <QImage>
#include <QRect>

class QWidget;

namespace norlo {

class X11FrameWindow;

class XrayAirWindowSlot {
public:
    explicit XrayAirWindowSlot(QWidget& view) : view_(view) {}

    // Takes `window` (the view owns it; the one before goes). `exposed` is called when the X server lost
    // the window's pixels.
    void set(X11FrameWindow* window, const std::function<void()>& exposed);
    X11FrameWindow* window() const { return window_; }
    // Where the window shows the air now (view points); empty while the view paints it.
    QRect area() const { return area_; }
    // Whether the window could show a frame now: there is one, and the view is seen whole but for its
    // children (which the frames compose).
    bool viewSeen() const;
    // Shows the view's part `air` as showAirFrame does (`withFrame`, `own` and `finish` as there); false,
    // the view then painting it, when the window declines it.
    bool show(QRect air, QImage withFrame, QImage& own, const std::function<void(QImage&, bool)>& finish);
    // Takes the window away: the view paints where it stood.
    void hide();
    // Repaints `area` of the view but where the window shows (its next frame shows it there).
    void updateBeside(QRect area);

private:
    QWidget& view_;
    X11FrameWindow* window_ = nullptr;
    QRect area_;
};

} // namespace norlo
