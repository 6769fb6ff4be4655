#pragma once
// A redraw schedule for continuously moving drawings (wind lines, the spin-up arc): it ticks at most 30
// times a second, on the shared frame pulse (with the rolling figures, so what moves at once is painted
// in one pass), and only while it is asked to run and its owner can be seen (shown, and its window in
// sight: `WindowSight`). Stopped, it costs nothing; started again, it resumes with the date of that moment.

#include <functional>

#include <QObject>
#include <QPointer>
#include <QWidget>

namespace norlo {

class WindowSight;

class FrameTimeline : public QObject {
    Q_OBJECT
public:
    // Seconds between the Unix epoch and the 2001 reference date the dates count from.
    static constexpr double referenceDateOffset = 978307200;
    // The date every timeline stands at while the catalogue is drawn (early 2026).
    static constexpr double snapshotDate = 789000000;

    explicit FrameTimeline(QWidget* owner);
    ~FrameTimeline() override;
    FrameTimeline(const FrameTimeline&) = delete;
    FrameTimeline& operator=(const FrameTimeline&) = delete;

    // Whether the drawing wants to move; the timeline still waits for its owner to be seen.
    void setRunning(bool running);
    bool isRunning() const { return running_; }
    // Ticking now: running and the owner on screen.
    bool isActive() const;
    // Seconds since 1 January 2001 (the wall clock unless a test replaced it).
    double date() const { return now_(); }
    void setClock(std::function<double()> now) { now_ = std::move(now); }

    static double systemDate();

signals:
    void tick(double date);
    // It no longer ticks: asked to stop, or its owner can no longer be seen.
    void stopped();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void reconsider();
    void watchWindow();
    void watchSight();
    void beat();

    QPointer<QWidget> owner_;
    QPointer<QWidget> window_;
    QPointer<WindowSight> sight_; // whether the owner's window can be seen
    bool running_ = false;
    bool snapshot_ = false; // drawing the catalogue: never ticks
    std::function<double()> now_ = &FrameTimeline::systemDate;
};

} // namespace norlo
