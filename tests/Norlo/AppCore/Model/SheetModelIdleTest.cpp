// With no view showing the display values the frame timer stands still, and each poll does the frame's
// work in arrears: the values shown, the lease countdown and its end come out as if the frame had run.
#include <gtest/gtest.h>

#include "Norlo/AppCore/Services/RemoteControl.h"
#include "tests/Norlo/AppCore/Model/ModelHarness.h"

namespace norlo {
namespace {

using test::ModelHarness;
using Mode = SheetModel::Mode;

TEST(SheetModelIdle, TheFrameRunsOnlyWhileAViewShowsTheValues) {
    ModelHarness h;
    auto model = h.make();
    model->addDisplayViewer(); // before start: remembered
    model->start();
    EXPECT_TRUE(model->frameRunning());
    model->removeDisplayViewer();
    EXPECT_FALSE(model->frameRunning());

    model->addDisplayViewer();
    model->addDisplayViewer(); // a window and the panel
    model->removeDisplayViewer();
    EXPECT_TRUE(model->frameRunning()) << "one view still shows the values";
    model->removeDisplayViewer();
    EXPECT_FALSE(model->frameRunning());
    model->removeDisplayViewer(); // an extra release is harmless
    EXPECT_EQ(model->displayViewers(), 0);
    model->addDisplayViewer();
    EXPECT_TRUE(model->frameRunning());
}

// Two models fed the same readings: one with its frame stepping every 0.1 s all along, one with nothing
// shown (its polls catch up). After a hidden stretch, and after a view appears, they show the same.
TEST(SheetModelIdle, AHiddenStretchEndsWhereTheFrameWouldHaveTakenTheValues) {
    ModelHarness shownHarness, hiddenHarness;
    auto shown = shownHarness.make();
    auto hidden = hiddenHarness.make();
    hidden->start();
    ASSERT_FALSE(hidden->frameRunning());

    const double temps[] = {48, 63, 71, 70, 55, 52, 80, 79, 60, 61};
    for (int second = 0; second < 10; ++second) {
        auto reading = test::snapshot(temps[second], {1800.0 + 300 * second, 2400.0 - 100 * second});
        for (int f = 0; f < 10; ++f) {
            shownHarness.clock.advance(SheetModel::frameStep);
            SheetModelProbe::frame(*shown);
        }
        SheetModelProbe::tick(*shown, reading);

        hiddenHarness.clock.advance(1.0);
        SheetModelProbe::catchUp(*hidden);
        SheetModelProbe::tick(*hidden, reading);
    }
    // Half a second on, a view opens: it catches up before its first frame.
    for (int f = 0; f < 5; ++f) {
        shownHarness.clock.advance(SheetModel::frameStep);
        SheetModelProbe::frame(*shown);
    }
    hiddenHarness.clock.advance(0.5);
    hidden->addDisplayViewer();

    const double tolerance = 1e-6;
    EXPECT_NEAR(hidden->displayTemp(), shown->displayTemp(), tolerance);
    EXPECT_NEAR(hidden->autoRpm(), shown->autoRpm(), tolerance);
    ASSERT_EQ(hidden->fanDisplayRpms().size(), shown->fanDisplayRpms().size());
    for (std::size_t i = 0; i < shown->fanDisplayRpms().size(); ++i) {
        EXPECT_NEAR(hidden->fanDisplayRpms()[i], shown->fanDisplayRpms()[i], tolerance) << i;
    }
}

// A boost armed while nothing is shown counts down with the polls (paused while the fans spin up, as the
// frame pauses), ends at the same poll as with the frame running, restores what it replaced, and the
// command line's status tells the same seconds on the way.
TEST(SheetModelIdle, ABoostArmedWithNothingShownEndsOnTimeAndReportsItsSeconds) {
    ModelHarness shownHarness, hiddenHarness;
    shownHarness.settings->setRemoteControl(true);
    hiddenHarness.settings->setRemoteControl(true);
    auto shown = shownHarness.make();
    auto hidden = hiddenHarness.make();
    hidden->start();
    RemoteControl shownRemote(*shown, shownHarness.settings.get());
    RemoteControl hiddenRemote(*hidden, hiddenHarness.settings.get());
    for (auto* model : {shown.get(), hidden.get()}) {
        model->setGlobalMode(Mode::constant);
        model->armLease(LeaseKind::boost, 3.0);
        ASSERT_TRUE(model->lease());
    }

    RemoteCommand status;
    status.verb = RemoteVerb::status;
    int endedAt = 0;
    for (int second = 1; second <= 8 && hidden->lease(); ++second) {
        const auto reading = test::snapshot(60, {6200, 6200});
        for (int f = 0; f < 10; ++f) {
            shownHarness.clock.advance(SheetModel::frameStep);
            SheetModelProbe::frame(*shown);
        }
        SheetModelProbe::tick(*shown, reading);
        hiddenHarness.clock.advance(1.0);
        SheetModelProbe::catchUp(*hidden);
        SheetModelProbe::tick(*hidden, reading);

        ASSERT_EQ(bool(hidden->lease()), bool(shown->lease())) << "second " << second;
        if (hidden->lease()) {
            EXPECT_NEAR(hidden->lease()->remaining, shown->lease()->remaining, 1e-6) << "second " << second;
            EXPECT_EQ(hiddenRemote.perform(status).message, shownRemote.perform(status).message);
        } else {
            endedAt = second;
        }
    }
    EXPECT_GE(endedAt, 3) << "the boost ended early";
    EXPECT_LE(endedAt, 4) << "the boost outlived its time by more than the spin-up's poll";
    EXPECT_EQ(hidden->appliedMode(), Mode::constant) << "the boost gave back what it replaced";
    EXPECT_FALSE(hidden->frameRunning());
}

// The countdown goes in whole frames, and a lease armed part-way through one must not count that part:
// a one-second boost armed 0.07 s into a frame is still running 0.95 s later.
TEST(SheetModelIdle, ALeaseArmedBetweenFramesRunsItsWholeTime) {
    ModelHarness h;
    auto model = h.make();
    model->start();
    model->setGlobalMode(Mode::constant);
    h.clock.advance(0.07);
    model->armLease(LeaseKind::boost, 1.0);
    SheetModelProbe::tick(*model, test::snapshot(60, {6200, 6200})); // the fans are up: no spin-up pause
    ASSERT_TRUE(model->lease());

    h.clock.advance(0.95);
    SheetModelProbe::catchUp(*model);
    EXPECT_TRUE(model->lease()) << "the boost ended before its second";
    h.clock.advance(0.1);
    SheetModelProbe::catchUp(*model);
    EXPECT_FALSE(model->lease()) << "the boost outlived its second by more than a frame";
}

// Without easing (reduce motion) the figures follow each reading at once, so a view shown all along needs
// no frame between readings: the frame runs only while a lease counts down, and the countdown keeps its
// whole frames.
TEST(SheetModelIdle, WithoutEasingTheFiguresFollowEachReadingAndTheFrameRunsOnlyForALease) {
    ModelHarness h;
    auto env = h.environmentFor();
    env.easeDisplay = false;
    auto model = std::make_unique<SheetModel>(h.service, env);
    model->addDisplayViewer();
    model->start();
    EXPECT_FALSE(model->frameRunning()) << "nothing to ease and no lease";

    int published = 0;
    QObject::connect(model.get(), &SheetModel::displayChanged, [&published] { ++published; });
    SheetModelProbe::tick(*model, test::snapshot(71.5, {2300, 2500}));
    EXPECT_EQ(model->displayTemp(), 71.5);
    EXPECT_EQ(model->fanDisplayRpms(), model->fanReadTargets());
    EXPECT_EQ(published, 1) << "one publication for the reading";
    SheetModelProbe::tick(*model, test::snapshot(71.5, {2300, 2500}));
    EXPECT_EQ(published, 1) << "the same reading publishes nothing";

    model->setGlobalMode(Mode::constant);
    h.clock.advance(0.07);
    model->armLease(LeaseKind::boost, 1.0);
    SheetModelProbe::tick(*model, test::snapshot(60, {6200, 6200})); // the fans are up: no spin-up pause
    ASSERT_TRUE(model->lease());
    EXPECT_TRUE(model->frameRunning()) << "the countdown is shown frame by frame";
    for (int f = 0; f < 9; ++f) {
        h.clock.advance(SheetModel::frameStep);
        SheetModelProbe::frame(*model);
    }
    EXPECT_TRUE(model->lease()) << "the boost ended before its second";
    h.clock.advance(SheetModel::frameStep);
    SheetModelProbe::frame(*model);
    EXPECT_FALSE(model->lease());
    EXPECT_FALSE(model->frameRunning()) << "the frame stops with the lease";

    model->removeDisplayViewer();
    model->addDisplayViewer();
    EXPECT_FALSE(model->frameRunning());
}

} // namespace

} // namespace norlo
