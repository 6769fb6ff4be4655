#pragma once
// A drawn fan curve that travels to its new shape: when the points change, each point (padded to six on
// both sides) moves from where it was drawn to its new place with the interface spring. A change that
// must show at once (a dragged point, reduce motion, the widget off screen) jumps.

#include <vector>

#include <QObject>
#include <QWidget>

#include "Norlo/GUI/Control/CurveVector.h"
#include "NorloCore/FanCurve.h"

namespace norlo {

class SpringAnimation;

class CurveMorph : public QObject {
    Q_OBJECT
public:
    explicit CurveMorph(QWidget* owner);

    // Takes new points: from the shape drawn now to these when `animate` is true, else at once.
    void setPoints(const std::vector<CurvePoint>& points, bool animate);
    const std::vector<CurvePoint>& points() const { return points_; }
    // The points as drawn now: the new points at rest, six interpolated points while moving.
    std::vector<CurvePoint> shown() const;
    bool isMorphing() const;
    // The spring behind the morph (tests step it).
    SpringAnimation& spring() const { return *spring_; }

signals:
    // Each frame of a morph.
    void moved();

private:
    std::vector<CurvePoint> points_;
    CurveVector from_;
    CurveVector to_;
    SpringAnimation* spring_;
};

} // namespace norlo
