#include <cmath>

#include <gtest/gtest.h>

#include "Norlo/GUI/Xray/AirflowMotion.h"
#include "Norlo/GUI/Xray/AirflowShading.h"
#include "Norlo/GUI/Xray/AnimatedAirflow.h"
#include "Norlo/GUI/Xray/LaptopLanes.h"

namespace norlo {
namespace {

XrayFlowField fieldWith(int seats, const std::string& id) {
    XrayFlowField f;
    f.id = id;
    for (int i = 0; i < seats; ++i) {
        f.seats.push_back({0.5F, 0.5F, 0.1F, 1});
        f.seatStyle.push_back({0, 1, 0, 0});
    }
    f.laneCount = 1;
    f.points.assign(48, {0.5F, 0.5F});
    f.laneLengths = {0.5F};
    return f;
}

TEST(AirflowMotionTest, SpeedsPerSeatClampedAndEased) {
    AirflowMotion m;
    const auto five = fieldWith(5, "five");
    m.update(five, {0.5, -1, NAN, 3}, 1, {0.5, 0.5}, false, true);
    EXPECT_EQ(m.targetSpeeds, (std::vector<float>{0.5F, 0, 0, 1, 0}));
    // A new field with another seat count starts at its targets.
    EXPECT_EQ(m.smoothSpeeds, m.targetSpeeds);
    // Later changes ease with a 0.35 s time constant: 63 % of the way after 0.35 s.
    m.update(five, {1, 0, 0, 0, 0}, 1, {0.5, 0.5}, false, true);
    for (int i = 0; i < 35; ++i) {
        m.step(0.01);
    }
    EXPECT_NEAR(m.smoothSpeeds[0], 0.5 + 0.5 * (1 - std::exp(-1.0)), 1e-4);
    EXPECT_NEAR(m.smoothSpeeds[3], 1 - (1 - std::exp(-1.0)), 1e-4);
    EXPECT_GT(m.phases[0], 0);
    AirflowMotion none;
    EXPECT_FALSE(none.step(0.1));
}

TEST(AirflowMotionTest, FramesTablesAndResolution) {
    AirflowMotion m;
    EXPECT_EQ(m.frame(10), 0);
    EXPECT_NEAR(m.frame(10.02), 0.02, 1e-9);
    EXPECT_NEAR(m.frame(12.02), 1.0 / 15, 1e-9); // a stall advances one clamped step
    EXPECT_EQ(m.frame(11), 0);                   // a clock that went back counts as no time
    EXPECT_NEAR(m.animationTime, 0.02 + 1.0 / 15, 1e-6);

    const auto first = fieldWith(2, "same");
    EXPECT_TRUE(m.update(first, {}, 1, {0.5, 0.5}, false, true).upload);
    auto changed = fieldWith(3, "same");
    EXPECT_FALSE(m.update(changed, {}, 1, {0.5, 0.5}, false, true).upload);
    EXPECT_EQ(m.seatCount, 2);
    EXPECT_FALSE(AirflowMotion().update(first, {}, 1, {0.5, 0.5}, false, false).upload); // no device
    EXPECT_TRUE(m.update(changed, {}, 2.2, {0.5, 0.5}, false, true).zoomChanged);
    EXPECT_FALSE(m.update(changed, {}, 2.20001, {0.5, 0.5}, false, true).zoomChanged);

    EXPECT_EQ(AirflowMotion::clampedResolution(0.5), 1);
    EXPECT_EQ(AirflowMotion::clampedResolution(5), 3);
    EXPECT_FALSE(AirflowMotion::needsResize(2.2, 2.205));
    EXPECT_TRUE(AirflowMotion::needsResize(1, 2.2));
}

TEST(AirflowShadingTest, LanesSeatsAndHeads) {
    EXPECT_EQ(AirflowShading::seatOfLane(7, 5, 0), 0); // no seats: seat 0
    EXPECT_EQ(AirflowShading::seatOfLane(7, 5, 3), 1);
    EXPECT_EQ(AirflowShading::seatOfLane(14, 5, 2), 1);
    EXPECT_EQ(AirflowShading::seatOfLane(3, 0, 2), 1); // lanes per seat at least one

    // Speed 0 still moves the air: 0.035 × pace per second.
    const float h0 = AirflowShading::head(4, 0, 0);
    const float h1 = AirflowShading::head(4, 1, 0);
    const float paceSeed = AirflowShading::hash11(4 + 55.1F);
    const float pace = 0.68F + (1.42F - 0.68F) * paceSeed * paceSeed;
    EXPECT_NEAR(std::fmod(h1 - h0 + 1.0F, 1.0F), 0.035F * pace, 1e-5);

    const auto z = AirflowShading::magnify({0.6F, 0.5F}, 2.2F, {0.5F, 0.5F});
    EXPECT_NEAR(z[0], 0.72F, 1e-6);
    EXPECT_NEAR(z[1], 0.5F, 1e-6);
}

TEST(AirflowShadingTest, RibbonsFollowTheirLaneAndFadeAtTheEnds) {
    const auto& field = LaptopLanes::flowField(2);
    const std::vector<std::array<float, 2>> motion{{0, 0}, {0, 0}};
    AirflowTables t{&field.points, &field.seats, &field.seatStyle, &motion, &field.laneLengths};
    AirflowUniforms u;
    u.viewport = {1000, 630};
    u.laneCount = static_cast<float>(field.laneCount);
    u.seatCount = 2;
    // Zero lanes count as one: every instance rides lane 0.
    AirflowUniforms noLanes = u;
    noLanes.laneCount = 0;
    const auto a = AirflowShading::ribbonVertex(0, 3, noLanes, t);
    const auto b = AirflowShading::ribbonVertex(0, 3 + 10, noLanes, t);
    EXPECT_TRUE(std::isfinite(a.position[0]));
    EXPECT_LE(a.alpha, 0.13F * 1.0F + 1e-6F); // speed 0: at most 0.13 × tier alpha
    (void)b;
    // The alpha fades to 0 as the head reaches the lane's start or end.
    for (int n = 0; n < 200; ++n) {
        const auto v = AirflowShading::ribbonVertex(0, n, u, t);
        const float h = AirflowShading::head(n, 0, 0);
        if (h < 0.0001F || h > 0.9999F) {
            EXPECT_NEAR(v.alpha, 0, 1e-3) << n;
        }
        EXPECT_GE(v.progress, 0);
        EXPECT_LE(v.progress, 1);
    }
}

TEST(AirflowShadingTest, ColoursAndBlades) {
    AirVertex v;
    v.uv = {0.5F, 0};
    v.alpha = 0.5F;
    v.progress = 0.87F;
    const auto cool = AirflowShading::fragment(v, 0);
    v.progress = 0.95F;
    const auto warm = AirflowShading::fragment(v, 0);
    EXPECT_GT(warm[0] - warm[2], cool[0] - cool[2]); // warm only past 0.88
    EXPECT_LT(cool[0], cool[2]);

    // A cut rotor culls the blades behind the shaft; a disc shows all 18.
    const std::vector<std::array<float, 4>> seats{{0.5F, 0.5F, 0.2F, 1}, {0.3F, 0.5F, 0.1F, 1}};
    const std::vector<std::array<float, 4>> styles{{1, 0.238F, 0, 0}, {0, 1, 0, 0}};
    const std::vector<std::array<float, 2>> motion{{0, 0}, {0, 0}};
    AirflowTables t{nullptr, &seats, &styles, &motion, nullptr};
    AirflowUniforms u;
    u.viewport = {1000, 500};
    u.seatCount = 2;
    int rotorShown = 0;
    int discShown = 0;
    for (int blade = 0; blade < 18; ++blade) {
        rotorShown += AirflowShading::bladeVertex(0, blade, u, t).alpha > 0 ? 1 : 0;
        discShown += AirflowShading::bladeVertex(0, 18 + blade, u, t).alpha > 0 ? 1 : 0;
    }
    EXPECT_EQ(discShown, 18);
    EXPECT_LT(rotorShown, 18);
    EXPECT_GT(rotorShown, 9);
    EXPECT_EQ(AirflowShading::bladeVertex(0, 36, u, t).alpha, 0); // no third seat
}

// Without an OpenGL context the layer draws nothing and does not fail; a broken program is refused.
TEST(AnimatedAirflowTest, NoContextOrBrokenProgramDrawsNothing) {
    AnimatedAirflow layer;
    layer.setShaderOverride("#version 330 core\nvoid main() { this does not compile }", "");
    layer.resize(200, 100);
    layer.setInputs(LaptopLanes::flowField(2), {0.5, 0.5}, true, 1, {0.5, 0.5}, 1, false);
    layer.show();
    layer.grabFramebuffer();
    EXPECT_FALSE(layer.isReady());
}

} // namespace
} // namespace norlo
