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
    // since and the same was asked (the answers to the last two questions are kept: an owner asks for
    // itself, and its window for the part a frame covers).
    bool showsWhole(bool childrenClear = false, const QRect& part = {});
    // The widget's top left corner in its window, kept with the same checks.
    QPoint origin();
    QWidget* widget() const { return widget_; }
    // Checks again at the next question: for a caller that hears of a change before this does (its own
    // event filter, installed later, runs first).
    void forget() { stale_ = true; }
    // How many times the answer was checked afresh (for tests that it is not checked at every frame).
    int checks() const { return checks_; }

signals:
    // Something the answer depends on changed (sent as it is heard, before the change is done with): for a
    // holder of a window that stays between frames, which no frame would check again.
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Watches the widget, its parents up to the window and the children of each.
    void watch();
    void unwatch();

    QPointer<QWidget> widget_;
    std::vector<QPointer<QObject>> watched_;
    struct Answer {
        bool childrenClear = false;
        QRect part;
        bool whole = false;
    };
    static constexpr int keptAnswers = 2;

    bool stale_ = true; // something changed: the next question checks again
    Answer answers_[keptAnswers];
    int answered_ = 0; // how many of answers_ hold an answer since the last change
    int oldest_ = 0;   // the one the next new question replaces
    int checks_ = 0;
    QPoint origin_;
};

} // namespace norlo
