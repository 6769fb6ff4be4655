/*
 * Steps appearing, leaving and moving widgets by hand and checks their look at the start, part-way
 * and at the end. A presence of 0 is the absent place and 1 is rest; a transition turns that
 * number into opacity, offset and scale. A widget coming in or moving carries a graphics effect,
 * while one going out is replaced by a picture that outlives it. Time passes through advance() in
 * most tests, and deferred deletions are delivered explicitly because no event loop runs between
 * the checks.
 */
#include <map>

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QWidget>
#include <gtest/gtest.h>

#include "Norlo/GUI/Kit/Presence.h"

using namespace norlo;

namespace {

// Offset and scale cover the remaining share, 1 - presence: an offset of 10 at 1.1 gives -1, and a
// scale of 0.96 at 0.5 gives 0.98. Opacity stops at 1, and a presence that is not a number gives
// the look at rest.
TEST(PresenceTest, LookMovesFromTheAbsentPlaceToRest) {
    struct Case {
        const char* what;
        PresenceTransition transition;
        double presence;
        PresenceLook look;
    };
    const Case cases[] = {
        {"offset, absent", PresenceTransition::offsetFade({0, 10}), 0, {0, {0, 10}, 1}},
        {"offset, middle", PresenceTransition::offsetFade({0, 10}), 0.5, {0.5, {0, 5}, 1}},
        {"offset, present", PresenceTransition::offsetFade({0, 10}), 1, {1, {0, 0}, 1}},
        {"scale, absent", PresenceTransition::scaleFade(0.96), 0, {0, {}, 0.96}},
        {"scale, middle", PresenceTransition::scaleFade(0.96), 0.5, {0.5, {}, 0.98}},
        // a spring's overshoot passes the place a little but stays opaque
        {"overshoot", PresenceTransition::offsetFade({0, 10}), 1.1, {1, {0, -1}, 1}},
        {"not a number", PresenceTransition::scaleFade(0.9), std::nan(""), {1, {}, 1}},
        // a moved widget glides from its old place without fading
        {"slide, start", PresenceTransition::slide({0, -40}), 0, {1, {0, -40}, 1}},
        {"slide, middle", PresenceTransition::slide({0, -40}), 0.5, {1, {0, -20}, 1}},
    };
    for (const Case& c : cases) {
        PresenceLook look = c.transition.at(c.presence);
        EXPECT_NEAR(look.opacity, c.look.opacity, 1e-9) << c.what;
        // Comparing y is enough here, as the offsets in the table have no x part.
        EXPECT_NEAR(look.offset.y(), c.look.offset.y(), 1e-9) << c.what;
        EXPECT_NEAR(look.scale, c.look.scale, 1e-9) << c.what;
    }
}

TEST(PresenceTest, InsertionRunsThroughItsEffectAndRemovesItAtRest) {
    struct Case {
        const char* what;
        MotionTiming timing;
        double middle; // seconds to the middle
        // A negative value means no exact figure is known, and the test checks a range instead.
        double middleOpacity;
    };
    const Case cases[] = {
        {"ease-out 0.2 s", MotionTiming::eased(0.2), 0.1,
         EasedAnimation::ease(EasedAnimation::Curve::easeOut, 0.5)},
        {"linear 0.12 s", MotionTiming::eased(0.12, EasedAnimation::Curve::linear), 0.06, 0.5},
        // the interface spring is about 60 % of the way after 0.15 s
        {"spring", MotionTiming::standardSpring(), 0.15, -1},
    };
    for (const Case& c : cases) {
        // Fixes the setting for this scope, so the result does not depend on the machine's own
        // preference.
        ReduceMotionOverride motion(false);
        QWidget parent;
        parent.resize(300, 200);
        auto* pane = new QWidget(&parent);
        pane->setGeometry(0, 0, 300, 100);
        // The pane was made before this call, so it is shown along with its parent. Without that,
        // transitionIn would return null, as the last test shows.
        parent.show();
        PresenceRun* run = transitionIn(pane, PresenceTransition::offsetFade({0, 6}), c.timing);
        ASSERT_NE(run, nullptr) << c.what;
        auto* effect = qobject_cast<PresenceEffect*>(pane->graphicsEffect());
        ASSERT_NE(effect, nullptr) << c.what;
        EXPECT_EQ(effect->look().opacity, 0) << c.what << ": start";
        EXPECT_EQ(effect->look().offset, QPointF(0, 6)) << c.what << ": start";

        run->advance(c.middle);
        const PresenceLook mid = effect->look();
        if (c.middleOpacity >= 0) {
            EXPECT_NEAR(mid.opacity, c.middleOpacity, 1e-9) << c.what;
        } else {
            EXPECT_GT(mid.opacity, 0.6) << c.what;
            EXPECT_LT(mid.opacity, 0.95) << c.what;
        }
        // Tied to the run's own presence, so it holds for the spring as well. The linear case at
        // 0.06 s of 0.12 s gives 6 * 0.5 = 3.
        EXPECT_NEAR(mid.offset.y(), 6 * (1 - run->presence()), 1e-9) << c.what;

        QPointer<PresenceRun> guard(run);
        // At most 200 steps of 1/60 s, about 3.3 s of animation, so a run that never settles fails
        // the checks below instead of hanging. The loop asks the run again after its last step, so
        // the run may not delete itself inside advance().
        for (int i = 0; i < 200 && run->isRunning(); ++i) {
            run->advance(1.0 / 60);
        }
        // Checked before deferred deletions are delivered: the effect has to be off the widget as
        // soon as the last step returns.
        EXPECT_EQ(pane->graphicsEffect(), nullptr) << c.what << ": nothing left drawing at rest";
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(guard.isNull()) << c.what;
    }
}

TEST(PresenceTest, RemovalLeavesAPictureThatGoesAtTheEnd) {
    struct Case {
        const char* what;
        MotionTiming timing;
    };
    for (const Case& c :
         {Case{"ease-out 0.2 s", MotionTiming::eased(0.2)}, Case{"spring", MotionTiming::standardSpring()}}) {
        ReduceMotionOverride motion(false);
        QWidget parent;
        parent.resize(300, 200);
        auto* row = new QWidget(&parent);
        row->setGeometry(10, 20, 200, 40);
        parent.show();
        QPointer<LeavingPicture> picture = transitionOut(row, PresenceTransition::scaleFade(0.96), c.timing);
        ASSERT_FALSE(picture.isNull()) << c.what;
        // The row goes at once, so the picture must hold everything it draws and belong to
        // something other than the row.
        delete row;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_FALSE(picture.isNull()) << c.what << ": still there at the start";
        EXPECT_TRUE(picture->isVisible()) << c.what;
        EXPECT_TRUE(picture->testAttribute(Qt::WA_TransparentForMouseEvents)) << c.what;
        // The picture may be larger than the row, but must cover its place in the parent's
        // coordinates.
        EXPECT_TRUE(picture->geometry().contains(QRect(10, 20, 200, 40))) << c.what;
        EXPECT_EQ(picture->run()->look().opacity, 1) << c.what;

        picture->run()->advance(0.1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_FALSE(picture.isNull()) << c.what << ": still there mid-way";
        const PresenceLook mid = picture->run()->look();
        EXPECT_GT(mid.opacity, 0) << c.what;
        EXPECT_LT(mid.opacity, 1) << c.what;
        // Leaving runs presence from 1 down to 0, so the scale shrinks from 1 towards 0.96; at a
        // presence of 0.5 it is 0.98.
        EXPECT_NEAR(mid.scale, 1 - 0.04 * (1 - picture->run()->presence()), 1e-9) << c.what;

        // The null check comes first because the picture deletes itself when its run ends.
        for (int i = 0; i < 200 && !picture.isNull() && picture->run()->isRunning(); ++i) {
            picture->run()->advance(1.0 / 60);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(picture.isNull()) << c.what << ": gone at the end";
    }
}

TEST(PresenceTest, ReorderedWidgetsGlideFromTheirOldPlaces) {
    ReduceMotionOverride motion(false);
    QWidget row;
    auto* line = new QHBoxLayout(&row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(0);
    std::map<QString, QWidget*> chips;
    for (const char* name : {"a", "b", "c"}) {
        auto* chip = new QWidget(&row);
        chip->setObjectName(name);
        chip->setFixedSize(40, 20);
        line->addWidget(chip);
        chips[name] = chip;
    }
    row.show();
    // Lays the chips out now; otherwise the places read next could be those from before the layout
    // ran.
    line->activate();
    const auto before = placesByName(line);
    // Third in a row of chips 40 wide, without margins or spacing: 2 * 40 = 80.
    EXPECT_EQ(before.at("c"), QPoint(80, 0));
    // "c" moves to the front.
    line->removeWidget(chips["c"]);
    line->insertWidget(0, chips["c"]);
    slideFromPlaces(line, before, MotionTiming::eased(0.2));
    struct Case {
        const char* name;
        QPointF offset; // where it starts, relative to its new place
    };
    // An offset is the old place minus the new one: "c" goes from 80 to 0 and starts at 80, "a"
    // from 0 to 40 and "b" from 40 to 80, so both start at -40.
    for (Case c : {Case{"c", {80, 0}}, Case{"a", {-40, 0}}, Case{"b", {-40, 0}}}) {
        auto* effect = qobject_cast<PresenceEffect*>(chips[c.name]->graphicsEffect());
        ASSERT_NE(effect, nullptr) << c.name;
        EXPECT_EQ(effect->look().offset, c.offset) << c.name;
        EXPECT_EQ(effect->look().opacity, 1) << c.name << ": a move does not fade";
    }
}

TEST(PresenceTest, ChangesAreImmediateUnderReduceMotionOrOffScreen) {
    // Each round leaves one reason to skip the animation: first reduced motion on a shown window,
    // then a window never shown with motion allowed.
    for (bool reduce : {true, false}) {
        ReduceMotionOverride motion(reduce);
        QWidget parent;
        auto* child = new QWidget(&parent);
        if (reduce) {
            parent.show();
        }
        EXPECT_EQ(transitionIn(child, PresenceTransition::fade(), MotionTiming::standardSpring()), nullptr);
        EXPECT_EQ(transitionOut(child, PresenceTransition::fade(), MotionTiming::standardSpring()), nullptr);
        EXPECT_EQ(child->graphicsEffect(), nullptr);
    }
}

} // namespace
