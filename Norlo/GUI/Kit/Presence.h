#pragma once
// Insertion and removal transitions: a pane, row, card or banner that comes in fades in from a small offset
// (or from slightly smaller, about its centre), and one that goes leaves the same way in reverse. The
// transition draws the widget through a graphics effect only while it runs; under reduce motion, or off
// screen, nothing runs and the change is immediate.

#include <functional>
#include <map>

#include <QGraphicsEffect>
#include <QLayout>
#include <QObject>
#include <QPixmap>
#include <QPointF>
#include <QPointer>
#include <QWidget>

#include "Norlo/GUI/Kit/Motion.h"

namespace norlo {

// How a widget looks at a moment of its transition.
struct PresenceLook {
    double opacity = 1;
    QPointF offset;
    double scale = 1;

    bool operator==(const PresenceLook&) const = default;
};

// Where a widget sits while it is absent; it moves from there to its place as it becomes present.
struct PresenceTransition {
    QPointF offset;
    double scale = 1;
    bool fades = true;

    static PresenceTransition fade() { return {}; }
    static PresenceTransition offsetFade(QPointF offset) { return {offset, 1}; }
    static PresenceTransition scaleFade(double scale) { return {{}, scale}; }
    // A widget that moved: it glides from where it was, opaque all the way.
    static PresenceTransition slide(QPointF from) { return {from, 1, false}; }

    // The look at `presence`: 0 absent (transparent, at the offset and scale), 1 present. A spring that
    // overshoots past 1 moves a little past the place but never above full opacity.
    PresenceLook at(double presence) const;
};

// What drives a transition: the interface spring or a short eased curve.
struct MotionTiming {
    bool spring = true;
    double seconds = Motion::standardResponse; // the spring's response, or the eased duration
    double dampingFraction = Motion::standardDamping;
    EasedAnimation::Curve curve = EasedAnimation::Curve::easeOut;

    static MotionTiming standardSpring() { return {}; }
    static MotionTiming springOf(double response, double damping) { return {true, response, damping}; }
    static MotionTiming eased(double seconds, EasedAnimation::Curve curve = EasedAnimation::Curve::easeOut) {
        return {false, seconds, 0, curve};
    }
};

// Draws its widget with a PresenceLook.
class PresenceEffect : public QGraphicsEffect {
    Q_OBJECT
public:
    using QGraphicsEffect::QGraphicsEffect;
    void setLook(const PresenceLook& look);
    const PresenceLook& look() const { return look_; }
    QRectF boundingRectFor(const QRectF& rect) const override;

protected:
    void draw(QPainter* painter) override;

private:
    PresenceLook look_;
};

// One running transition: its presence goes from 0 to 1 (in) or from 1 to 0 (out).
class PresenceRun : public QObject {
    Q_OBJECT
public:
    PresenceRun(QWidget* owner, const PresenceTransition& transition, const MotionTiming& timing);

    void start(double from, double to);
    double presence() const;
    PresenceLook look() const { return transition_.at(presence()); }
    bool isRunning() const;
    // Advances by dt seconds (the timer's step; tests call it directly).
    void advance(double dt);

signals:
    void changed(const PresenceLook& look);
    void finished();

private:
    void report();

    PresenceTransition transition_;
    SpringAnimation* spring_ = nullptr;
    EasedAnimation* eased_ = nullptr;
    bool ended_ = true;
    bool starting_ = false;
};

// Brings `widget` in: it appears transparent at the transition's offset and scale and moves into place.
// Returns the run, or null when the change is immediate.
PresenceRun* transitionIn(QWidget* widget, const PresenceTransition& transition, const MotionTiming& timing);

// Whether `widget` paints every pixel of itself (Qt then draws nothing beneath it). While an ancestor moves
// in through a transition its opaque children are painted over a fresh background, so a change made meanwhile
// is kept for the transition's end rather than undoing that.
void setOpaquePaint(QWidget* widget, bool opaque);
// What `widget` asks for, whether or not a transition holds it back for now.
bool opaquePaint(const QWidget* widget);

// A still picture of a widget that leaves: drawn where the widget was, over its siblings (or over the
// children of `host`, an ancestor that outlives it), taking no input, and gone when its transition ends.
class LeavingPicture : public QWidget {
    Q_OBJECT
public:
    LeavingPicture(QWidget* leaving, QWidget* host, const PresenceTransition& transition,
                   const MotionTiming& timing);
    PresenceRun* run() const { return run_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap picture_;
    QPointF inset_;
    PresenceRun* run_;
};

// Takes a picture of `widget` leaving; the caller then hides or deletes the widget itself. The picture
// lies among the widget's siblings, or among the children of `host` when its parent goes as well. Returns
// null when the change is immediate.
LeavingPicture* transitionOut(QWidget* widget, const PresenceTransition& transition,
                              const MotionTiming& timing, QWidget* host = nullptr);

// A list rebuilt in a new order: where each of its named widgets sat (by object name) before the rebuild,
// then a glide of each widget that now sits elsewhere from its old place, once the layout has placed it.
std::map<QString, QPoint> placesByName(const QLayout* layout);
// A widget added to a layout on screen is shown only at the next turn of the event loop, and until then
// the layout leaves it out. This shows such widgets now (not those hidden on purpose), so that the layout
// places them at once: where a glide starts from, or a scroll position taken up again, is then right.
void showPendingWidgets(QLayout* layout);
void slideFromPlaces(QLayout* layout, const std::map<QString, QPoint>& before, const MotionTiming& timing);

} // namespace norlo
