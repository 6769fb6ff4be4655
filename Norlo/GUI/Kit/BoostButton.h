#pragma once
// The capsule button that runs every fan at full speed for 60 seconds, or ends whatever lease runs; and
// the spinning, breathing arc that stands in for its ring while fans wake from standstill. The panel
// reuses both, and the arc's painter on its own.

#include <QAbstractButton>
#include <QColor>
#include <QWidget>

#include "Norlo/GUI/Kit/BoostRules.h"

namespace norlo {

class SpringAnimation;

struct Theme;
class FrameTimeline;
class SheetModel;

struct SpinUpArcPainter {
    // The arc at a date (seconds since 2001) in a square box.
    static void paint(QPainter& painter, const QRectF& box, double date, const QColor& color,
                      double lineWidth);
};

// The lease ring: a track, the remaining share from the top clockwise, and the idle bolt.
struct BoostRingPainter {
    static void paint(QPainter& painter, const QRectF& box, const BoostState& state, const Theme& theme);
};

class SpinUpArc : public QWidget {
    Q_OBJECT
public:
    SpinUpArc(const QColor& color, double lineWidth, QWidget* parent = nullptr);
    void setRunning(bool running);
    bool isRunning() const { return running_; }
    void setColor(const QColor& color);
    double date() const { return date_; }
    FrameTimeline& timeline() const { return *timeline_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor color_;
    double lineWidth_;
    bool running_ = false;
    double date_ = 0;
    FrameTimeline* timeline_;
};

class BoostButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr double padding = 10;
    static constexpr double spacing = 7;

    BoostButton(SheetModel& model, const Theme& theme, QWidget* parent = nullptr);

    void setTheme(const Theme& theme);
    BoostState state() const { return state_; }
    QString caption() const { return QString::fromStdString(BoostRules::caption(state_)); }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    SpinUpArc* spinUpArc() const { return arc_; }
    // Where the ring (or the reduce-motion symbol) and the caption go.
    QRectF iconRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    void refresh();
    void clickedBoost();

    SheetModel& model_;
    const Theme* theme_;
    BoostState state_;
    SpinUpArc* arc_;
    SpringAnimation* waking_; // 0 the caption before `waking` flipped … 1 the present one
    QString previousCaption_;
};

} // namespace norlo
