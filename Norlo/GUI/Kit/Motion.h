#pragma once
// Motion for every view: the reduce-motion switch, the interface spring and short eased animations. Each
// animation ticks only while its owner is on screen and jumps to its end under reduce motion.

#include <QEasingCurve>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "NorloCore/Spring.h"

namespace norlo {

struct Motion {
    // The common interface spring.
    static constexpr double standardResponse = 0.5;
    static constexpr double standardDamping = 0.85;
    // Hover feedback and other small flips.
    static constexpr double hoverSeconds = 0.18;
    // A spring closer to its target than this, and slower, has arrived.
    static constexpr double restTolerance = 0.0005;
    // Animation frame interval in milliseconds (about 60 frames a second).
    static constexpr int frameMilliseconds = 16;
};

// True when NORLO_REDUCE_MOTION asks for it (read once, at the first call; the GUI tests set it), or while a
// ReduceMotionOverride forces it on.
bool reduceMotion();
// Whether a value of NORLO_REDUCE_MOTION (null when it is not set) asks for reduced motion: any value but
// the empty one and "0".
bool reduceMotionAsked(const char* value);

// Forces reduce motion on or off for its lifetime (tests); overrides nest.
class ReduceMotionOverride {
public:
    explicit ReduceMotionOverride(bool on);
    ~ReduceMotionOverride();
    ReduceMotionOverride(const ReduceMotionOverride&) = delete;
    ReduceMotionOverride& operator=(const ReduceMotionOverride&) = delete;

private:
    int previous_;
};

// Whether a widget can be seen: shown and its window not minimised.
bool isOnScreen(const QWidget* widget);
// On screen and its window in sight (`WindowSight`: exposed, within a screen): what continuous motion
// (wind lines, rolling figures, turning glyphs, the X-ray's air, the model's display frame) waits for. Each
// of those follows its window's sight to go on at once when the window is seen again.
bool isSeen(const QWidget* widget);

// A value that follows its target with a damped spring (response: undamped period in seconds).
class SpringAnimation : public QObject {
    Q_OBJECT
public:
    explicit SpringAnimation(QWidget* owner, double response = Motion::standardResponse,
                             double dampingFraction = Motion::standardDamping);

    // Starts moving toward the target; jumps there under reduce motion or while the owner is off screen.
    void setTarget(double target);
    // Moves to the value at once and stops.
    void jumpTo(double value);
    double value() const { return spring_.value; }
    double target() const { return target_; }
    bool isSettled() const { return !timer_.isActive() && spring_.value == target_; }

    double response() const { return response_; }
    double dampingFraction() const { return damping_; }

    // Advances the spring by dt seconds (the timer's step; tests call it directly).
    void advance(double dt);

signals:
    void valueChanged(double value);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void tick();

    QPointer<QWidget> owner_;
    double response_;
    double damping_;
    double target_ = 0;
    Spring spring_;
    QTimer timer_;
    QElapsedTimer clock_;
};

// A value eased from one number to another over a fixed duration.
class EasedAnimation : public QObject {
    Q_OBJECT
public:
    enum class Curve { easeInOut, easeOut, linear };

    EasedAnimation(QWidget* owner, double seconds, Curve curve = Curve::easeInOut);

    // Runs from the present value to target; under reduce motion (or off screen) it jumps and finishes.
    void animateTo(double target);
    // Runs from `from` to `to`.
    void start(double from = 0, double to = 1);
    void jumpTo(double value);
    double value() const { return value_; }
    double target() const { return to_; }
    bool isRunning() const { return timer_.isActive(); }
    double seconds() const { return seconds_; }

    // The eased fraction of a linear progress in [0, 1].
    static double ease(Curve curve, double progress);
    // Advances by dt seconds (the timer's step; tests call it directly).
    void advance(double dt);

signals:
    void valueChanged(double value);
    void finished();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void tick();
    void finish();

    QPointer<QWidget> owner_;
    double seconds_;
    Curve curve_;
    double from_ = 0;
    double to_ = 0;
    double value_ = 0;
    double elapsed_ = 0;
    QTimer timer_;
    QElapsedTimer clock_;
};

} // namespace norlo
