#pragma once
// The small spinning fan glyph: the mark's blades turning at a rate that follows a fan's speed, with a hub
// on top. The painter is shared by every view that draws an impeller; the widget animates it only while
// running, seen (its window in sight) and with motion allowed, on the shared frame pulse, so that
// its frames are painted in the same pass as the other moving drawings.

#include <optional>

#include <QColor>
#include <QElapsedTimer>
#include <QPainter>
#include <QPointer>
#include <QWidget>

#include "Norlo/AppCore/Model/AirflowClock.h"

namespace norlo {

struct ImpellerPainter {
    static constexpr double bladeWeight = 70;
    static constexpr double degreesPerUnit = -0.45; // of the clock's left angle
    static constexpr double hubSize = 4;

    // The glyph's turn in degrees (clockwise on screen) for a clock frame and direction.
    static double angle(const AirflowFrame& frame, double direction) {
        return frame.left * degreesPerUnit * direction;
    }
    // Blades filled with `blades`, turned about the box's centre, and a 4-point hub.
    static void paint(QPainter& painter, const QRectF& box, double angleDegrees, const QColor& blades,
                      const QColor& hub);
};

class WindowSight;

class LiveImpeller : public QWidget {
    Q_OBJECT
public:
    explicit LiveImpeller(QWidget* parent = nullptr);
    ~LiveImpeller() override;
    LiveImpeller(const LiveImpeller&) = delete;
    LiveImpeller& operator=(const LiveImpeller&) = delete;

    void setSpeed(double rpm, double maxRPM);
    void setDirection(double direction) { direction_ = direction; }
    void setColors(const QColor& blades, const QColor& hub);
    // A solid colour behind the glyph (what its parent shows there): the widget then paints every pixel
    // itself, so a frame repaints nothing beneath it.
    void setBackdrop(const std::optional<QColor>& colour);
    void setRunning(bool running);
    double angle() const { return ImpellerPainter::angle(clock_.frame(), direction_); }
    bool isAnimating() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void step();
    void refreshTimer();
    bool animating() const;
    void paintGlyph(QPainter& p) const;

    double rpm_ = 0;
    double maxRPM_ = 1;
    double direction_ = 1;
    QColor blades_;
    QColor hub_;
    std::optional<QColor> backdrop_;
    bool running_ = true;
    AirflowClock clock_;
    QElapsedTimer elapsed_;
    QWidget* watchedWindow_ = nullptr;
    QPointer<WindowSight> sight_;
    double shownAngle_ = -1; // the angle last drawn
};

} // namespace norlo
