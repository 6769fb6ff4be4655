#include "Norlo/GUI/Control/CurveMorph.h"

#include "Norlo/GUI/Kit/Motion.h"

namespace norlo {

CurveMorph::CurveMorph(QWidget* owner) : QObject(owner), spring_(new SpringAnimation(owner)) {
    spring_->setParent(this);
    spring_->jumpTo(1);
    connect(spring_, &SpringAnimation::valueChanged, this, &CurveMorph::moved);
}

void CurveMorph::setPoints(const std::vector<CurvePoint>& points, bool animate) {
    const CurveVector drawn = CurveVector::of(shown());
    points_ = points;
    to_ = CurveVector::of(points_);
    // Both shapes padded to six points move value by value; an empty curve has nothing to move from.
    if (!animate || reduceMotion() || drawn.values.empty() || drawn.values.size() != to_.values.size() ||
        drawn == to_) {
        from_ = to_;
        spring_->jumpTo(1);
        return;
    }
    from_ = drawn;
    spring_->jumpTo(0);
    spring_->setTarget(1);
}

bool CurveMorph::isMorphing() const {
    return !spring_->isSettled();
}

std::vector<CurvePoint> CurveMorph::shown() const {
    if (!isMorphing() || from_.values.empty()) {
        return points_;
    }
    return CurveVector::between(from_, to_, spring_->value()).points();
}

} // namespace norlo
