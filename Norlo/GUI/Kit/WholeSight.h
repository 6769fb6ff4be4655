#pragma once
// Whether a widget can be seen whole (X11FrameWindow::showsWhole), asked at every frame of something moving
// and answered from the last check while nothing it depends on has changed. The answer depends on the
// widget, its parents up to the window and the children of each (what may be stacked above or drawn over
// it): this watches all of them, and their moves, resizes, showing and hiding, restacking, children added
// or removed, reparenting and the window's state (minimised, restored) each make the next question check
// again. A scrolled parent moves its children, so a scroll counts as a move. Walking the parents and their
// children at each frame cost a few percent of the main thread where figures roll and wind lines move.

#include <vector>

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>

class QWidget;

namespace norlo {

class WholeSight final : public QObject {
    Q_OBJECT
public:
    explicit WholeSight(QWidget* widget, QObject* parent = nullptr);
    ~WholeSight() override;
    WholeSight(const WholeSight&) = delete;
    WholeSight& operator=(const WholeSight&) = delete;

    // X11FrameWindow::showsWhole(widget, childrenClear, part), from the last check when nothing has changed
    // since and the same is asked.
    bool showsWhole(bool childrenClear = false, const QRect& part = {});
    // The widget's top left corner in its window, kept with the same checks.
    QPoint origin();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Watches the widget, its parents up to the window and the children of each.
    void watch();
    void unwatch();

    QPointer<QWidget> widget_;
    std::vector<QPointer<QObject>> watched_;
    bool stale_ = true; // something changed: the next question checks again
    bool answered_ = false;
    bool childrenClear_ = false;
    QRect part_;
    bool whole_ = false;
    QPoint origin_;
};

} // namespace norlo
