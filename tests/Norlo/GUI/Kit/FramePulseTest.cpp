#include <algorithm>
#include <string>
#include <vector>

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include "Norlo/GUI/Kit/FramePulse.h"
#include "Norlo/GUI/Kit/FrameTimeline.h"
#include "Norlo/GUI/Kit/Motion.h"
#include "Norlo/GUI/Kit/RollingDigits.h"
#include "Norlo/GUI/Kit/Theme.h"
#include "Norlo/GUI/Kit/WindLines.h"
#include "Norlo/GUI/Kit/WindowSight.h"
#include "tests/Norlo/GUI/Window/WindowFixture.h"

using namespace norlo;

namespace {
constexpr long long stepNanoseconds = 1'000'000'000LL / FramePulse::stepsPerSecond;
} // namespace

// A tick may end another member's membership (a figure that stops, a widget deleted by a tick): a member
// that left during a frame is not ticked in it, and the timer stops with the last member.
TEST(FramePulseTest, MembersTickTogetherAndMayLeaveDuringAFrame) {
    test::WindowFixture f;
    FramePulse& pulse = FramePulse::shared();
    int a = 0;
    int b = 0;
    int c = 0;
    const int first = 0;
    const int second = 0;
    const int third = 0;
    pulse.join(&first, [&] {
        ++a;
        pulse.leave(&second);
    });
    pulse.join(&second, [&] { ++b; });
    pulse.join(&third, [&] {
        ++c;
        pulse.leave(&third);
    });
    EXPECT_TRUE(pulse.isRunning());
    pulse.beat();
    // The members tick in address order; whichever of first and second comes first, second is ticked at
    // most once and never again.
    EXPECT_EQ(a, 1);
    EXPECT_LE(b, 1);
    EXPECT_EQ(c, 1);
    EXPECT_FALSE(pulse.has(&second));
    EXPECT_FALSE(pulse.has(&third));
    pulse.beat();
    EXPECT_EQ(a, 2);
    EXPECT_LE(b, 1);
    EXPECT_EQ(c, 1);
    pulse.leave(&first);
    EXPECT_FALSE(pulse.isRunning());
}

// The wind lines and the rolling figures move on the same frames, so a screen with both is painted once a
// frame.
TEST(FramePulseTest, WindLinesAndRollingFiguresShareTheFrames) {
    test::WindowFixture f;
    ReduceMotionOverride motion(false);
    QWidget window;
    window.resize(300, 60);
    WindLines wind(Theme::dark(), &window);
    wind.resize(120, 24);
    wind.setInput({2000, 2000, 6000, true, true});
    RollingFigures figures(&window);
    window.show();
    test::WindowFixture::settle();
    figures.setText(0, "41°");
    figures.setText(0, "42°"); // a change rolls
    ASSERT_TRUE(wind.timeline().isActive());
    ASSERT_TRUE(figures.isTicking());
    EXPECT_TRUE(FramePulse::shared().has(&wind.timeline()));
    EXPECT_TRUE(FramePulse::shared().has(&figures));
    window.hide();
    test::WindowFixture::settle();
    EXPECT_FALSE(FramePulse::shared().has(&wind.timeline()));
}

TEST(FramePulseTest, IntervalsBecomeWholeSteps) {
    EXPECT_EQ(FramePulse::stepsFor(50), 3); // the X-ray's air
    EXPECT_EQ(FramePulse::stepsFor(33), 2); // 30 frames a second
    EXPECT_EQ(FramePulse::stepsFor(16), 1);
    EXPECT_EQ(FramePulse::stepsFor(0), 1); // never less than a step
    EXPECT_EQ(FramePulse::stepsFor(-5), 1);
}

// Members of different rates tick on one grid: where their steps meet they tick in the same pass.
TEST(FramePulseTest, MembersDueAtOneStepTickInOnePass) {
    long long now = stepNanoseconds / 2; // within step 0
    FramePulse pulse([&] { return now; });
    std::vector<std::string> calls;
    const int wind = 0;
    const int air = 0;
    pulse.join(&wind, [&] { calls.push_back("wind"); });
    pulse.join(
        &air, [&] { calls.push_back("air"); }, 3);
    std::vector<std::vector<std::string>> passes;
    for (long long s = 1; s <= 6; ++s) {
        now = s * stepNanoseconds + stepNanoseconds / 4;
        calls.clear();
        pulse.runDue();
        std::sort(calls.begin(), calls.end());
        passes.push_back(calls);
    }
    const std::vector<std::vector<std::string>> expected = {
        {}, {"wind"}, {"air"}, {"wind"}, {}, {"air", "wind"}, // steps 1 … 6: both at 6, in one pass
    };
    EXPECT_EQ(passes, expected);
    pulse.leave(&wind);
    pulse.leave(&air);
    EXPECT_FALSE(pulse.isRunning());
}

// A decoration that follows keeps to a slower member's steps while one is joined (no pass of its own
// between them), and to its own again once that member has left; a member that does not follow keeps its
// rate beside the slower one.
TEST(FramePulseTest, AFollowerKeepsToASlowerMembersStepsWhileItIsJoined) {
    long long now = stepNanoseconds / 2; // within step 0
    FramePulse pulse([&] { return now; });
    std::vector<std::string> calls;
    const int wind = 0;
    const int figures = 0;
    const int air = 0;
    pulse.join(
        &wind, [&] { calls.push_back("wind"); }, FramePulse::frameSteps, true);
    auto run = [&](long long from, long long to) {
        std::vector<long long> passes; // the steps at which the timer had to wake
        std::vector<long long> windSteps;
        for (long long s = from; s <= to; ++s) {
            now = s * stepNanoseconds + stepNanoseconds / 4;
            calls.clear();
            pulse.runDue();
            if (!calls.empty()) {
                passes.push_back(s);
            }
            if (std::find(calls.begin(), calls.end(), "wind") != calls.end()) {
                windSteps.push_back(s);
            }
        }
        return std::pair{passes, windSteps};
    };
    EXPECT_EQ(run(1, 6).second, (std::vector<long long>{2, 4, 6})) << "alone: its own 30 a second";
    pulse.join(
        &air, [&] { calls.push_back("air"); }, 3);
    const auto [passes, windSteps] = run(7, 18);
    EXPECT_EQ(windSteps, (std::vector<long long>{9, 12, 15, 18})) << "with the air: on the air's steps";
    EXPECT_EQ(passes, (std::vector<long long>{9, 12, 15, 18})) << "no wake-up of its own";
    // A member that does not follow (rolling figures) keeps its own steps beside the air.
    pulse.join(&figures, [&] { calls.push_back("figures"); });
    calls.clear();
    now = 20 * stepNanoseconds + stepNanoseconds / 4;
    pulse.runDue();
    EXPECT_EQ(calls, (std::vector<std::string>{"figures"}));
    pulse.leave(&figures);
    pulse.leave(&air);
    EXPECT_EQ(run(21, 26).second, (std::vector<long long>{22, 24, 26})) << "the air gone: its own again";
    pulse.leave(&wind);
    EXPECT_FALSE(pulse.isRunning());
}

TEST(FramePulseTest, MissedStepsAreNotMadeUpAndAStepAlmostComeCounts) {
    long long now = 0;
    FramePulse pulse([&] { return now; });
    int ticks = 0;
    const int member = 0;
    pulse.join(&member, [&] { ++ticks; });
    now = 11 * stepNanoseconds; // steps 2 … 10 missed under load
    pulse.runDue();
    EXPECT_EQ(ticks, 1);
    now = 12 * stepNanoseconds - stepNanoseconds / 20; // the timer fired a little early for step 12
    pulse.runDue();
    EXPECT_EQ(ticks, 2);
    now = 13 * stepNanoseconds;
    pulse.runDue();
    EXPECT_EQ(ticks, 2); // next due at 14
    pulse.leave(&member);
}

// A rider does not keep the pulse running: it hears when the pulse starts and stops beating and is called
// after the members in each pass, where a member that joins or leaves from its call is taken as usual.
TEST(FramePulseTest, RidersComeAfterEachPassAndHearWhenTheBeatStartsAndStops) {
    long long now = 0;
    FramePulse pulse([&] { return now; });
    std::vector<std::string> calls;
    const int rider = 0;
    const int wind = 0;
    const int air = 0;
    pulse.addRider(
        &rider, [&] { calls.push_back("ride"); },
        [&] { calls.push_back(pulse.isBeating() ? "beating" : "still"); });
    EXPECT_FALSE(pulse.isRunning()) << "a rider alone";

    pulse.join(&wind, [&] { calls.push_back("wind"); });
    pulse.join(
        &air, [&] { calls.push_back("air"); }, 3);
    EXPECT_EQ(calls, std::vector<std::string>{"beating"}) << "once, with the first member";
    calls.clear();
    now = 2 * stepNanoseconds;
    pulse.runDue();
    EXPECT_EQ(calls, (std::vector<std::string>{"wind", "ride"}));

    calls.clear();
    pulse.leave(&wind);
    EXPECT_TRUE(calls.empty()) << "the air still beats";
    pulse.leave(&air);
    EXPECT_EQ(calls, std::vector<std::string>{"still"});
    EXPECT_FALSE(pulse.isRunning());

    pulse.removeRider(&rider);
    calls.clear();
    pulse.join(&wind, [&] { calls.push_back("wind"); });
    now = 4 * stepNanoseconds;
    pulse.runDue();
    EXPECT_EQ(calls, std::vector<std::string>{"wind"});
    pulse.leave(&wind);
}

// A held pulse runs no pass of its own, whatever joins it meanwhile, yet the frames a test steps still
// tick its members; let go, it runs again for the members still joined.
TEST(FramePulseTest, AHeldPulseRunsOnlyTheFramesSteppedUntilLetGo) {
    long long now = 0;
    FramePulse pulse([&] { return now; });
    int ticks = 0;
    const int member = 0;
    pulse.join(&member, [&] { ++ticks; });
    ASSERT_TRUE(pulse.isRunning());
    pulse.setHeld(true);
    EXPECT_FALSE(pulse.isRunning()) << "held while a member was joined";
    const int joinedWhileHeld = 0;
    pulse.join(&joinedWhileHeld, [&] { ++ticks; });
    EXPECT_FALSE(pulse.isRunning()) << "a member joined while held";
    now = 4 * stepNanoseconds;
    pulse.runDue();
    EXPECT_EQ(ticks, 2);
    EXPECT_FALSE(pulse.isRunning()) << "after a stepped frame";
    pulse.setHeld(false);
    EXPECT_TRUE(pulse.isRunning());
    pulse.leave(&member);
    pulse.leave(&joinedWhileHeld);
    EXPECT_FALSE(pulse.isRunning());
}

namespace {

// A window that counts its paints: an answer to the pulse's question must not repaint it whole.
class CountingWindow : public QWidget {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent* /*event*/) override { ++paints; }
};

} // namespace

// A member that names its view waits, however due, until that view's window answers the frame the pulse
// asked for after its last tick; with nothing else due the timer sleeps, so a window the compositor never
// answers (minimised or hidden on Wayland) costs nothing. Members of other windows, or of none, go on.
// The answer is the window's update request as Qt delivers it, and repaints nothing itself.
TEST(FramePulseTest, AMemberWaitsForItsWindowToAnswerItsLastFrame) {
    test::WindowFixture f;
    CountingWindow window;
    window.resize(200, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QWidget other;
    other.resize(200, 100);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    test::WindowFixture::settle();

    long long now = stepNanoseconds / 2;
    FramePulse pulse([&] { return now; });
    int paced = 0;
    int elsewhere = 0;
    int unpaced = 0;
    const int inWindow = 0;
    const int inOther = 0;
    const int inNone = 0;
    pulse.join(
        &inWindow, [&] { ++paced; }, FramePulse::frameSteps, false, &window);
    pulse.join(
        &inOther, [&] { ++elsewhere; }, FramePulse::frameSteps, false, &other);
    pulse.join(&inNone, [&] { ++unpaced; });

    now = 2 * stepNanoseconds + stepNanoseconds / 4;
    pulse.runDue();
    EXPECT_EQ(paced, 1);
    EXPECT_TRUE(pulse.awaitsFrame(&inWindow));
    EXPECT_TRUE(pulse.awaitsFrame(&inOther));
    EXPECT_FALSE(pulse.awaitsFrame(&inNone)) << "a member without a view goes by the timer alone";

    // Due again before any answer was delivered: only the member of no window ticks.
    now = 4 * stepNanoseconds + stepNanoseconds / 4;
    pulse.runDue();
    EXPECT_EQ(paced, 1);
    EXPECT_EQ(elsewhere, 1);
    EXPECT_EQ(unpaced, 2);
    pulse.leave(&inNone);
    EXPECT_FALSE(pulse.isRunning()) << "every member awaits its window: nothing to wake for";

    const int paints = window.paints;
    // The answers come as Qt delivers them; the pulse's own timer then ticks the members, a frame late.
    QTRY_VERIFY_WITH_TIMEOUT(paced == 2 && elsewhere == 2, 20000);
    test::WindowFixture::settle();
    EXPECT_EQ(paced, 2) << "not due again before its next step";
    EXPECT_EQ(window.paints, paints) << "the answer repaints nothing of the window itself";
    pulse.leave(&inWindow);
    pulse.leave(&inOther);
}

// A question the window never answers does not outlive the window's surface: shown again, or exposed anew,
// the window's members go on at once and the next frame asks again.
TEST(FramePulseTest, AWindowShownAnewAwaitsNoOldAnswer) {
    test::WindowFixture f;
    QWidget window;
    window.resize(200, 100);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    WindowSight* sight = WindowSight::of(&window);
    ASSERT_NE(sight, nullptr);
    int came = 0;
    QObject::connect(sight, &WindowSight::frameCame, sight, [&] { ++came; });
    sight->askFrame();
    ASSERT_TRUE(sight->awaitsFrame());
    // Hidden and shown before the answer is delivered.
    window.hide();
    window.show();
    EXPECT_FALSE(sight->awaitsFrame());
    EXPECT_EQ(came, 1);
    test::WindowFixture::settle(); // the late answer to the old question changes nothing
    EXPECT_FALSE(sight->awaitsFrame());
    EXPECT_EQ(came, 1);
}
