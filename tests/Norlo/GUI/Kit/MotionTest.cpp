#include <cmath>
#include <vector>

#include <QWidget>
#include <gtest/gtest.h>

#include "Norlo/GUI/Kit/Motion.h"

using namespace norlo;

namespace {

// The step response of a damped spring released at rest from 0 toward 1: x(t) for response (undamped
// period) and damping fraction zeta below 1.
double closedForm(double t, double response, double zeta) {
    double omega = 2 * M_PI / response;
    double omegaD = omega * std::sqrt(1 - zeta * zeta);
    return 1 - std::exp(-zeta * omega * t) *
                   (std::cos(omegaD * t) + zeta * omega / omegaD * std::sin(omegaD * t));
}

TEST(MotionTest, ReduceMotionFollowsTheEnvironmentAndOverrides) {
    // The test main turns it on, as every GUI test expects.
    EXPECT_TRUE(reduceMotion());
    {
        ReduceMotionOverride off(false);
        EXPECT_FALSE(reduceMotion());
        {
            ReduceMotionOverride on(true);
            EXPECT_TRUE(reduceMotion());
        }
        EXPECT_FALSE(reduceMotion());
    }
    EXPECT_TRUE(reduceMotion());
}

// NORLO_REDUCE_MOTION as it may be set: unset, empty and "0" leave motion on; any other value reduces it.
// (The process reads the variable once; the test main sets it to "1", which the case above sees.)
TEST(MotionTest, TheEnvironmentSwitchIsOffOnlyUnsetEmptyOrZero) {
    const struct {
        const char* value;
        bool asks;
    } cases[] = {{nullptr, false}, {"", false}, {"0", false}, {"1", true}, {"yes", true}, {"2", true}};
    for (const auto& c : cases) {
        EXPECT_EQ(reduceMotionAsked(c.value), c.asks) << (c.value ? c.value : "(unset)");
    }
}

TEST(MotionTest, StandardSpringFollowsItsClosedForm) {
    ReduceMotionOverride off(false);
    QWidget owner;
    owner.show();
    SpringAnimation spring(&owner);
    EXPECT_DOUBLE_EQ(spring.response(), 0.5);
    EXPECT_DOUBLE_EQ(spring.dampingFraction(), 0.85);
    spring.setTarget(1);
    ASSERT_FALSE(spring.isSettled());

    double t = 0;
    double peak = 0;
    for (int frame = 0; frame < 90; ++frame) {
        spring.advance(1.0 / 60);
        t += 1.0 / 60;
        peak = std::max(peak, spring.value());
        EXPECT_NEAR(spring.value(), closedForm(t, 0.5, 0.85), Motion::restTolerance) << "at " << t << " s";
    }
    // (within the rest tolerance, where the spring snaps onto its target.)
    // Slightly under-damped: a small overshoot (about 0.6 % for this damping), then rest on the target.
    EXPECT_GT(peak, 1.0);
    EXPECT_LT(peak, 1.02);
    for (int frame = 0; frame < 240 && !spring.isSettled(); ++frame) {
        spring.advance(1.0 / 60);
    }
    EXPECT_TRUE(spring.isSettled());
    EXPECT_DOUBLE_EQ(spring.value(), 1.0);
}

TEST(MotionTest, AnimationsJumpUnderReduceMotionOrOffScreen) {
    struct Case {
        const char* what;
        bool reduce;
        bool shown;
    };
    for (Case c : {Case{"reduce motion", true, true}, Case{"hidden owner", false, false}}) {
        ReduceMotionOverride motion(c.reduce);
        QWidget owner;
        if (c.shown) {
            owner.show();
        }
        SpringAnimation spring(&owner);
        int springValues = 0;
        QObject::connect(&spring, &SpringAnimation::valueChanged, [&] { ++springValues; });
        spring.setTarget(40);
        EXPECT_TRUE(spring.isSettled()) << c.what;
        EXPECT_DOUBLE_EQ(spring.value(), 40) << c.what;
        EXPECT_EQ(springValues, 1) << c.what;

        EasedAnimation eased(&owner, 0.3, EasedAnimation::Curve::easeOut);
        int finished = 0;
        QObject::connect(&eased, &EasedAnimation::finished, [&] { ++finished; });
        eased.start(0, 1);
        EXPECT_FALSE(eased.isRunning()) << c.what;
        EXPECT_DOUBLE_EQ(eased.value(), 1) << c.what;
        EXPECT_EQ(finished, 1) << c.what;
    }
}

TEST(MotionTest, ASpringSentBackBeforeItMovedIsSettledAtOnce) {
    // A card opened and closed within one step (Return and Escape at once): its presence goes back to where
    // it rests, and its watchers, who ask whether it settled, must hear that it has.
    ReduceMotionOverride off(false);
    QWidget owner;
    owner.show();
    SpringAnimation spring(&owner);
    spring.setTarget(1);
    ASSERT_FALSE(spring.isSettled());
    spring.setTarget(0);
    EXPECT_TRUE(spring.isSettled());
    EXPECT_DOUBLE_EQ(spring.value(), 0);
}

TEST(MotionTest, HidingTheOwnerSettlesARunningSpring) {
    ReduceMotionOverride off(false);
    QWidget owner;
    owner.show();
    SpringAnimation spring(&owner);
    spring.setTarget(10);
    spring.advance(0.05);
    ASSERT_FALSE(spring.isSettled());
    owner.hide();
    EXPECT_TRUE(spring.isSettled());
    EXPECT_DOUBLE_EQ(spring.value(), 10);
}

TEST(MotionTest, EasedAnimationRunsItsCurveAndFinishesOnce) {
    ReduceMotionOverride off(false);
    QWidget owner;
    owner.show();
    EasedAnimation eased(&owner, 0.2, EasedAnimation::Curve::linear);
    int finished = 0;
    QObject::connect(&eased, &EasedAnimation::finished, [&] { ++finished; });
    eased.start(10, 20);
    ASSERT_TRUE(eased.isRunning());
    eased.advance(0.05);
    EXPECT_NEAR(eased.value(), 12.5, 1e-9);
    eased.advance(0.1);
    EXPECT_NEAR(eased.value(), 17.5, 1e-9);
    eased.advance(0.1);
    EXPECT_DOUBLE_EQ(eased.value(), 20);
    EXPECT_FALSE(eased.isRunning());
    EXPECT_EQ(finished, 1);

    // The curves start at 0, end at 1, and never leave that range; ease-out leads linear, ease-in-out
    // trails it in the first half.
    for (auto curve :
         {EasedAnimation::Curve::linear, EasedAnimation::Curve::easeOut, EasedAnimation::Curve::easeInOut}) {
        EXPECT_DOUBLE_EQ(EasedAnimation::ease(curve, 0), 0);
        EXPECT_DOUBLE_EQ(EasedAnimation::ease(curve, 1), 1);
        EXPECT_DOUBLE_EQ(EasedAnimation::ease(curve, 2), 1);
        EXPECT_DOUBLE_EQ(EasedAnimation::ease(curve, NAN), 1);
    }
    EXPECT_GT(EasedAnimation::ease(EasedAnimation::Curve::easeOut, 0.25), 0.25);
    EXPECT_LT(EasedAnimation::ease(EasedAnimation::Curve::easeInOut, 0.25), 0.25);
}

TEST(MotionTest, NonFiniteTargetsAreIgnored) {
    ReduceMotionOverride off(false);
    QWidget owner;
    owner.show();
    SpringAnimation spring(&owner);
    spring.jumpTo(3);
    spring.setTarget(NAN);
    spring.setTarget(INFINITY);
    EXPECT_DOUBLE_EQ(spring.target(), 3);
    EXPECT_TRUE(spring.isSettled());
}

} // namespace
