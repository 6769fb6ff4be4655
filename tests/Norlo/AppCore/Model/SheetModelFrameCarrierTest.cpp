// The display frame rides the interface's frame beat while it runs: each due frame is served in the first
// pass at or after its due time, once, at the frame's own rate; with the beat stopped the frame's own timer
// takes over from the same due time.
#include <gtest/gtest.h>

#include <QTimer>

#include "Norlo/AppCore/Model/FrameCarrier.h"
#include "tests/Norlo/AppCore/Model/ModelHarness.h"

namespace norlo {
namespace {

using test::ModelHarness;
using Mode = SheetModel::Mode;

class FakeCarrier final : public FrameCarrier {
public:
    bool beating = false;
    std::function<void()> beat;
    std::function<void()> changed;
    bool isBeating() const override { return beating; }
    void addRider(const void*, std::function<void()> b, std::function<void()> c) override {
        beat = std::move(b);
        changed = std::move(c);
    }
    void removeRider(const void*) override {
        beat = {};
        changed = {};
    }
    void setBeating(bool on) {
        beating = on;
        changed();
    }
};

// A one-second boost counts down a tenth a frame: its seconds gone tell the frames served.
int framesServed(const SheetModel& model) {
    return static_cast<int>(std::lround((1.0 - model.lease()->remaining) / SheetModel::frameStep));
}

struct CarrierFixture {
    ModelHarness h;
    FakeCarrier carrier;
    std::unique_ptr<SheetModel> model;

    CarrierFixture() {
        auto env = h.environmentFor();
        env.frameCarrier = &carrier;
        model = std::make_unique<SheetModel>(h.service, env);
    }
    // Shows the values and arms a one-second boost on fans already up (no spin-up pause).
    void startBoost() {
        model->addDisplayViewer();
        model->start();
        model->setGlobalMode(Mode::constant);
        model->armLease(LeaseKind::boost, 1.0);
        SheetModelProbe::tick(*model, test::snapshot(60, {6200, 6200}));
    }
};

TEST(SheetModelFrameCarrier, EachFrameDueDuringTheBeatIsServedByTheFirstPassAtOrAfterIt) {
    CarrierFixture f;
    f.carrier.beating = true;
    f.startBoost();
    ASSERT_TRUE(f.model->lease());
    EXPECT_TRUE(f.model->frameRunning());
    EXPECT_FALSE(SheetModelProbe::frameTimer(*f.model)->isActive())
        << "no wake-up of its own beside the beat";

    // Passes at 30 a second, the first 0.01 s after the boost: frame n is due at 0.1 n and must come in
    // the pass at or after it, never a pass later and never twice.
    const double pass = 1.0 / 30;
    double since = 0;
    f.h.clock.advance(0.01);
    since += 0.01;
    for (int i = 0; i < 25; ++i) {
        f.carrier.beat();
        const int due = static_cast<int>(std::floor(since / SheetModel::frameStep + 1e-9));
        ASSERT_EQ(framesServed(*f.model), due) << "pass at " << since << " s";
        f.h.clock.advance(pass);
        since += pass;
    }
}

TEST(SheetModelFrameCarrier, TheOwnTimerTakesOverFromTheDueTimeWhenTheBeatStopsAndStopsWhenItStarts) {
    CarrierFixture f;
    f.startBoost();
    QTimer* timer = SheetModelProbe::frameTimer(*f.model);
    EXPECT_TRUE(timer->isActive()) << "no beat: the frame's own timer";

    f.h.clock.advance(0.03);
    f.carrier.setBeating(true);
    EXPECT_FALSE(timer->isActive());
    f.carrier.beat(); // not due yet
    EXPECT_EQ(framesServed(*f.model), 0);

    f.carrier.setBeating(false);
    ASSERT_TRUE(timer->isActive());
    EXPECT_NEAR(timer->interval(), 70, 1) << "the next fire at the frame's due time, not a whole frame on";

    f.carrier.setBeating(true);
    f.h.clock.advance(0.07);
    f.carrier.beat();
    EXPECT_EQ(framesServed(*f.model), 1);
    f.carrier.beat(); // the same moment again: served already
    EXPECT_EQ(framesServed(*f.model), 1);

    f.model->removeDisplayViewer();
    f.model->removeDisplayViewer();
    EXPECT_FALSE(f.model->frameRunning());
    f.h.clock.advance(0.2);
    f.carrier.beat();
    EXPECT_EQ(framesServed(*f.model), 1) << "a stopped frame rides no beat";
}

TEST(SheetModelFrameCarrier, TheModelLeavesTheCarrierWithIt) {
    FakeCarrier carrier;
    {
        ModelHarness h;
        auto env = h.environmentFor();
        env.frameCarrier = &carrier;
        SheetModel model(h.service, env);
        model.start();
        EXPECT_TRUE(carrier.beat);
    }
    EXPECT_FALSE(carrier.beat);
}

} // namespace
} // namespace norlo
