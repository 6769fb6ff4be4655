// With no view showing the display values the frame timer stands still, and each poll does the frame's
// work in arrears: the values shown, the lease countdown and its end come out as if the frame had run.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <QTimer>

#include "Norlo/AppCore/Services/RemoteControl.h"
#include "NorloCore/Spring.h"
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
    EXPECT_FALSE(model->frameRunning()) << "nothing moves yet";
    SheetModelProbe::tick(*model, test::snapshot(61, {2300, 2500}));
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
    EXPECT_TRUE(model->frameRunning()) << "the figures are still on their way";
}

// A model shown by a view, its figures at rest on 60 °C and 2000 RPM on both fans.
struct RestingDisplay {
    ModelHarness h;
    std::unique_ptr<SheetModel> model;
    int displays = 0;
    int leases = 0;

    RestingDisplay() : h(restingService()) {
        model = h.make();
        model->addDisplayViewer();
        model->start();
        QObject::connect(model.get(), &SheetModel::displayChanged, [this] { ++displays; });
        QObject::connect(model.get(), &SheetModel::leaseChanged, [this] { ++leases; });
    }
    static std::shared_ptr<test::FakeFanService> restingService() {
        auto fake = std::make_shared<test::FakeFanService>();
        fake->temperature = 60;
        fake->rpms = {{0, 2000}, {1, 2000}};
        return fake;
    }
    // One frame on the model's beat.
    void frame() {
        h.clock.advance(SheetModel::frameStep);
        SheetModelProbe::frame(*model);
    }
};

// A reading eases the figures as the springs alone would, to within a fraction of anything a view prints,
// and once every figure has landed exactly on its reading the frame stops: a temperature that wobbles by
// a hundredth of a degree each second (as a machine at rest reads) lands well before the next reading.
TEST(SheetModelIdle, AReadingGlidesAsTheSpringsDoAndTheFrameStopsOnceEveryFigureHasLanded) {
    struct Case {
        std::string name;
        double temp;
        double rpm; // both fans; a jump of 160 RPM or more passes the debouncer at once
        int withinFrames;
    };
    const std::vector<Case> cases = {
        {"a wobble of the temperature", 60.01, 2000, 6},
        {"a jump of the temperature", 71, 2000, 12},
        {"a jump of both fans", 60, 2200, 16},
        {"both at once", 48, 1700, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RestingDisplay d;
        ASSERT_FALSE(d.model->frameRunning());
        SheetModelProbe::tick(*d.model, test::snapshot(c.temp, {c.rpm, c.rpm}));
        ASSERT_TRUE(d.model->frameRunning());

        Spring temp{60, 0};
        Spring primary{2000, 0};
        Spring fan{2000, 0};
        int frames = 0;
        while (d.model->frameRunning() && frames < 40) {
            d.frame();
            ++frames;
            temp.step(c.temp, SheetModel::frameStep, 0.4, 1);
            primary.step(c.rpm, SheetModel::frameStep, 0.6, 1);
            fan.step(c.rpm, SheetModel::frameStep, 0.5, 0.85);
            EXPECT_NEAR(d.model->displayTemp(), temp.value, 0.001) << "frame " << frames;
            EXPECT_NEAR(d.model->autoRpm(), primary.value, 0.05) << "frame " << frames;
            for (double shown : d.model->fanDisplayRpms()) {
                EXPECT_NEAR(shown, fan.value, 0.05) << "frame " << frames;
            }
        }
        EXPECT_LE(frames, c.withinFrames);
        EXPECT_EQ(d.displays, frames) << "one publication a moving frame";
        EXPECT_EQ(d.model->displayTemp(), c.temp);
        EXPECT_EQ(d.model->autoRpm(), c.rpm);
        EXPECT_EQ(d.model->fanDisplayRpms(), (std::vector<double>{c.rpm, c.rpm}));

        d.frame();
        EXPECT_EQ(d.displays, frames) << "a landed display publishes nothing";
    }
}

// A reading that is not a finite number (a sensor reporting garbage) is shown as a reading that did not
// come: each figure goes on to the last finite reading, lands and the frame stops; a finite reading after
// it glides from where the figures stand. Readings three frames apart, so that one arrives mid-glide.
TEST(SheetModelIdle, AReadingThatIsNotANumberLandsOnTheLastOneThatWasAndTheFrameStops) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        std::string name;
        // Temperature and speed of both fans, one pair a reading, from rest on 60 °C and 2000 RPM.
        std::vector<std::pair<double, double>> readings;
    };
    const std::vector<Case> cases = {
        {"not a number", {{nan, nan}}},
        {"infinite", {{inf, inf}}},
        {"minus infinite", {{-inf, -inf}}},
        {"a reading after one that is not a number", {{nan, nan}, {71, 2200}}},
        {"not a number after a reading, mid-glide", {{71, 2200}, {nan, nan}}},
        {"infinite after a reading, mid-glide", {{71, 2200}, {inf, -inf}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RestingDisplay d;
        Spring temp{60, 0};
        Spring fan{2000, 0};
        double tempAim = 60;
        double fanAim = 2000;
        const auto glide = [&](int frames) {
            for (int f = 0; f < frames && d.model->frameRunning(); ++f) {
                d.frame();
                temp.step(tempAim, SheetModel::frameStep, 0.4, 1);
                fan.step(fanAim, SheetModel::frameStep, 0.5, 0.85);
                EXPECT_NEAR(d.model->displayTemp(), temp.value, 0.001);
                for (double shown : d.model->fanDisplayRpms()) {
                    EXPECT_NEAR(shown, fan.value, 0.05);
                }
            }
        };
        for (const auto& [t, rpm] : c.readings) {
            SheetModelProbe::tick(*d.model, test::snapshot(t, {rpm, rpm}));
            tempAim = std::isfinite(t) ? t : tempAim;
            fanAim = std::isfinite(rpm) ? rpm : fanAim;
            glide(3);
        }
        glide(60);
        EXPECT_FALSE(d.model->frameRunning()) << "the frame runs on";
        EXPECT_EQ(d.model->displayTemp(), tempAim);
        EXPECT_EQ(d.model->fanDisplayRpms(), (std::vector<double>{fanAim, fanAim}));
        const int published = d.displays;
        d.frame();
        EXPECT_EQ(d.displays, published) << "a landed display publishes nothing";
    }
}

// A first temperature that was never a number leaves nothing to fall back on: the figure rests on it (the
// views show it as a missing reading), and the first finite reading replaces it at once. A fan speed that
// is not a number is no reading at all: the fans start from none and glide to the first real one.
TEST(SheetModelIdle, AFirstReadingThatIsNotANumberRestsUntilAFiniteOneComes) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    auto fake = std::make_shared<test::FakeFanService>();
    fake->temperature = nan;
    fake->rpms = {{0, nan}, {1, nan}};
    for (const bool ease : {true, false}) {
        SCOPED_TRACE(ease ? "easing" : "without easing");
        ModelHarness h(fake);
        auto env = h.environmentFor();
        env.easeDisplay = ease;
        SheetModel model(h.service, env);
        model.addDisplayViewer();
        model.start();
        int published = 0;
        QObject::connect(&model, &SheetModel::displayChanged, [&published] { ++published; });
        SheetModelProbe::tick(model, test::snapshot(nan, {nan, nan}));
        EXPECT_FALSE(model.frameRunning());
        EXPECT_TRUE(std::isnan(model.displayTemp()));
        EXPECT_EQ(published, 0) << "nothing moved";

        EXPECT_EQ(model.fanDisplayRpms(), (std::vector<double>{0, 0}));
        SheetModelProbe::tick(model, test::snapshot(60, {2000, 2000}));
        for (int f = 0; f < 600 && model.frameRunning(); ++f) {
            h.clock.advance(SheetModel::frameStep);
            SheetModelProbe::frame(model);
        }
        EXPECT_FALSE(model.frameRunning());
        EXPECT_EQ(model.displayTemp(), 60);
        EXPECT_EQ(model.autoRpm(), 2000);
        EXPECT_EQ(model.fanDisplayRpms(), (std::vector<double>{2000, 2000}));
    }
}

// At rest nothing runs until something moves: a reading that moves a figure wakes the frame on the beat
// its frames kept (a frame running all along would have stepped 0.07 s later), a lease starts its count
// afresh and publishes every frame; the same reading again wakes nothing.
TEST(SheetModelIdle, AtRestTheFrameWaitsForAReadingThatMovesAFigureOrALease) {
    struct Case {
        std::string name;
        std::function<void(SheetModel&)> act;
        bool wakes;
        int firstFireMs;
        bool displayMoves;
    };
    const std::vector<Case> cases = {
        {"the same reading",
         [](SheetModel& m) {
             SheetModelProbe::tick(m, test::snapshot(60, {2000, 2000}));
         },
         false, 0, false},
        {"a new temperature",
         [](SheetModel& m) {
             SheetModelProbe::tick(m, test::snapshot(61, {2000, 2000}));
         },
         true, 70, true},
        {"one fan's speed",
         [](SheetModel& m) {
             SheetModelProbe::tick(m, test::snapshot(60, {2000, 2300}));
         },
         true, 70, true},
        {"a held lease", [](SheetModel& m) { m.armLease(LeaseKind::preset, std::nullopt); }, true, 100,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RestingDisplay d;
        d.h.clock.advance(1.23); // the next reading, part-way through a frame
        SheetModelProbe::catchUp(*d.model);
        c.act(*d.model);
        ASSERT_EQ(d.model->frameRunning(), c.wakes);
        if (c.wakes) {
            EXPECT_NEAR(SheetModelProbe::frameTimer(*d.model)->interval(), c.firstFireMs, 1);
        }
        d.leases = 0;
        d.displays = 0;
        for (int f = 0; f < 5; ++f) {
            d.frame();
        }
        EXPECT_EQ(d.displays > 0, c.displayMoves);
        EXPECT_EQ(d.leases, d.model->lease() ? 5 : 0) << "a lease publishes every frame";
        EXPECT_EQ(d.model->frameRunning(), c.wakes) << "still under way after half a second";
    }
}

// A boost armed with nothing shown, then a view opening part-way through a frame: the frames owed are
// counted once, and the frame goes on from the boost's own beat.
TEST(SheetModelIdle, AViewOpeningDuringABoostCountsTheFramesOwedOnce) {
    ModelHarness h;
    auto model = h.make();
    model->start();
    model->setGlobalMode(Mode::constant);
    model->armLease(LeaseKind::boost, 3.0);
    SheetModelProbe::tick(*model, test::snapshot(60, {6200, 6200})); // the fans are up: no spin-up pause
    ASSERT_TRUE(model->lease());

    h.clock.advance(0.55);
    model->addDisplayViewer();
    ASSERT_TRUE(model->lease());
    EXPECT_NEAR(model->lease()->remaining, 2.5, 1e-9);
    EXPECT_TRUE(model->frameRunning());
    EXPECT_NEAR(SheetModelProbe::frameTimer(*model)->interval(), 50, 1);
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
