/*
 * Pins the rules behind the laptop view as plain values, without painting: which layers exist, how
 * speeds and temperatures are derived, where heatsinks, blades and lanes lie, how a zoom flight
 * proceeds and what the fan card shows. Most checks pass values to a static function and compare
 * the result with numbers worked out by hand. ZoomFlight is the exception: it carries state from
 * one call to the next, so the order of begin and land is itself under test.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "Norlo/GUI/Xray/InsideMacXray.h"
#include "Norlo/GUI/Xray/LaptopDrawing.h"
#include "Norlo/GUI/Xray/LaptopInspection.h"
#include "Norlo/GUI/Xray/LaptopLanes.h"

namespace norlo {
namespace {

using AirflowMode = SheetModel::AirflowMode;

TEST(LaptopXrayRulesTest, LayersBySituation) {
    struct Case {
        bool snapshot;
        AirflowMode mode;
        bool reduce;
        int fans;
        LaptopLayers expected; // gpu, air, airRuns, lanes, movingBlades, restingBlades
    };
    // With fans and outside snapshots, simple mode uses the air layer and advanced mode the GPU
    // layer. Reduced motion keeps that layer but swaps moving blades for resting ones, and in
    // simple mode it also stops the air from running. A snapshot in simple mode reports both kinds
    // of blades.
    const Case cases[] = {
        {false, AirflowMode::off, false, 2, {false, false, false, false, false, true}},
        {false, AirflowMode::simple, false, 2, {false, true, true, true, true, false}},
        {false, AirflowMode::simple, true, 2, {false, true, false, true, false, true}},
        {false, AirflowMode::advanced, false, 2, {true, false, false, false, false, false}},
        {false, AirflowMode::advanced, true, 2, {true, false, false, false, false, true}},
        // Without fans the air layer always exists and draws the fanless lanes unless off.
        {false, AirflowMode::advanced, false, 0, {true, true, true, true, false, false}},
        {false, AirflowMode::off, false, 0, {false, true, false, false, false, true}},
        // Snapshots: never a GPU layer, the air layer in every mode, still.
        {true, AirflowMode::advanced, false, 2, {false, true, false, true, false, true}},
        {true, AirflowMode::simple, false, 2, {false, true, false, true, true, true}},
        {true, AirflowMode::off, false, 1, {false, true, false, false, false, true}},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(LaptopLayers::of(k.snapshot, k.mode, k.reduce, k.fans), k.expected)
            << k.snapshot << " " << int(k.mode) << " " << k.reduce << " " << k.fans;
    }
}

TEST(LaptopXrayRulesTest, SeatAndMotionSpeeds) {
    // One fan: one seat; three fans: two seats; a short list counts as 0; a maximum of 0 or less divides
    // by 1.
    EXPECT_EQ(InsideMacXray::seatSpeeds({3000}, 6000, 1), (std::vector<double>{0.5}));
    // The divisor is the maximum speed: 3000 / 6000 = 0.5 and 1500 / 6000 = 0.25. The third
    // reading is dropped because there are two seats.
    EXPECT_EQ(InsideMacXray::seatSpeeds({3000, 1500, 900}, 6000, 3), (std::vector<double>{0.5, 0.25}));
    EXPECT_EQ(InsideMacXray::seatSpeeds({3000}, 6000, 2), (std::vector<double>{0.5, 0}));
    EXPECT_EQ(InsideMacXray::seatSpeeds({1200, 800}, 0, 2), (std::vector<double>{1200, 800}));
    EXPECT_EQ(InsideMacXray::seatSpeeds({1200}, -5, 1), (std::vector<double>{1200}));
    EXPECT_EQ(InsideMacXray::seatSpeeds({9000}, 6000, 1), (std::vector<double>{1.5})); // not clamped
    EXPECT_TRUE(InsideMacXray::seatSpeeds({}, 6000, 0).empty());

    // Motion speeds stay in the unit of the readings, undivided. A single reading serves both
    // sides, and readings after the second are ignored.
    EXPECT_EQ(InsideMacXray::motionSpeeds({}), (std::pair<double, double>{0, 0}));
    EXPECT_EQ(InsideMacXray::motionSpeeds({2100}), (std::pair<double, double>{2100, 2100}));
    EXPECT_EQ(InsideMacXray::motionSpeeds({2100, 1800, 900}), (std::pair<double, double>{2100, 1800}));
}

TEST(LaptopXrayRulesTest, BoardTemperaturesAndGlows) {
    // The board's values all derive from the one chip temperature. The 18 watts found for 62
    // degrees are also the input from which the small desktop's geometry gets the same 50.2 for
    // the memory and 38.4 for the SSD.
    const auto t = LaptopDrawing::boardTemperatures(62);
    EXPECT_NEAR(t.watts, 18, 1e-12);
    EXPECT_NEAR(t.memory, 50.2, 1e-12);
    EXPECT_NEAR(t.ssd, 38.4, 1e-12);
    EXPECT_NEAR(t.battery, 33.8, 1e-12);

    struct Glow {
        double temp;
        double sink;
        double soc;
    };
    // Both glows are flat up to 45 degrees, rise in a straight line to 90 and stay flat above. At
    // 67.5, halfway, the sink has 0.26 + 0.30 / 2 = 0.41 and the chip 0.30 + 0.38 / 2 = 0.49.
    for (const Glow g : {Glow{30, 0.26, 0.3}, Glow{45, 0.26, 0.3}, Glow{67.5, 0.41, 0.49},
                         Glow{90, 0.56, 0.68}, Glow{120, 0.56, 0.68}}) {
        EXPECT_NEAR(LaptopDrawing::sinkGlowOpacity(g.temp), g.sink, 1e-12) << g.temp;
        EXPECT_NEAR(LaptopDrawing::socGlowOpacity(g.temp), g.soc, 1e-12) << g.temp;
    }
    // The threshold belongs to the cooler side: exactly 70 keeps the first colour, and anything
    // above it takes the second.
    EXPECT_EQ(LaptopDrawing::dieLabelColour(70), QColor(8, 34, 46));
    EXPECT_EQ(LaptopDrawing::dieLabelColour(70.01), QColor(27, 18, 6));
}

TEST(LaptopXrayRulesTest, HeatsinksByFanCount) {
    EXPECT_TRUE(LaptopDrawing::heatsinks(0, 60).empty());
    const auto one = LaptopDrawing::heatsinks(1, 60);
    ASSERT_EQ(one.size(), 1U);
    EXPECT_EQ(one[0].name, "heatsink");
    // A lone heatsink is 12 degrees above the chip's 60, while the right one of a pair is 10.4
    // above. A third fan adds no heatsink.
    EXPECT_EQ(one[0].temp, 72);
    for (int fans : {2, 3}) {
        const auto two = LaptopDrawing::heatsinks(fans, 60);
        ASSERT_EQ(two.size(), 2U);
        EXPECT_EQ(two[0].name, "heatsink left");
        EXPECT_EQ(two[1].name, "heatsink right");
        EXPECT_EQ(two[1].x0, 630);
        EXPECT_EQ(two[1].plateX, 730);
        EXPECT_NEAR(two[1].temp, 70.4, 1e-12);
    }
}

TEST(LaptopXrayRulesTest, BladesAtRest) {
    // Seat 0 is centred on (252, 252). Blade 0 starts 50 to the right of the centre and ends at
    // radius 66, swept 15 degrees further round.
    const auto left = LaptopDrawing::bladeSegments(0, {});
    ASSERT_EQ(left.size(), 18U);
    EXPECT_NEAR(left[0].a.x(), 302, 1e-9);
    EXPECT_NEAR(left[0].a.y(), 252, 1e-9);
    const double c = std::cos(15 * M_PI / 180);
    const double s = std::sin(15 * M_PI / 180);
    EXPECT_NEAR(left[0].b.x(), 252 + 66 * c, 1e-9);
    EXPECT_NEAR(left[0].b.y(), 252 + 66 * s, 1e-9);
    const auto right = LaptopDrawing::bladeSegments(1, {});
    EXPECT_NEAR(right[0].a.x(), 798, 1e-9);
    // The minus sign shows the mirrored sweep: the right rotor's blade 0 also starts 50 to the
    // right of its centre, 748, but leans upwards where the left one leans downwards.
    EXPECT_NEAR(right[0].b.y(), 252 - 66 * s, 1e-9);
    // A falling clock turns seat 0 clockwise on screen: blade 0 moves to a larger angle.
    const auto turned = LaptopDrawing::bladeSegments(0, {-100, 0, 0});
    // With y pointing down, a growing atan2 angle means clockwise on screen. The blade rested at 0
    // degrees, so the clock of -100 has turned it by 45.
    EXPECT_NEAR(std::atan2(turned[0].a.y() - 252, turned[0].a.x() - 252) * 180 / M_PI, 45, 1e-9);
}

TEST(LaptopXrayRulesTest, LaneSets) {
    const auto& left = LaptopLanes::leftLanes();
    const auto& right = LaptopLanes::rightLanes();
    ASSERT_EQ(left.size(), 5U);
    ASSERT_EQ(right.size(), 5U);
    // Lanes run from the lowest entry to the highest, y pointing down. The lower a lane enters at
    // the side, the further right it leaves at the top in the left set, so both lists fall
    // together.
    const double entryY[] = {372, 344, 312, 284, 258};
    const double exitX[] = {342, 300, 258, 216, 174};
    for (std::size_t j = 0; j < 5; ++j) {
        const auto& l = left[j].elements;
        const auto& r = right[j].elements;
        // The counts are asserted first because the checks below index into the elements, and the
        // mirror check uses one index for both sides.
        ASSERT_EQ(l.size(), 224U);
        ASSERT_EQ(r.size(), 224U);
        EXPECT_EQ(l.front().points[0], QPointF(34, entryY[j]));
        EXPECT_EQ(l.back().points[0], QPointF(exitX[j], 44));
        EXPECT_EQ(r.front().points[0], QPointF(966, entryY[j]));
        EXPECT_EQ(r.back().points[0], QPointF(1000 - exitX[j], 44));
        // The right set mirrors the left about x = 500.
        for (qsizetype k = 0; k < l.size(); k += 17) {
            EXPECT_NEAR(r[k].points[0].x(), 1000 - l[k].points[0].x(), 1e-9) << j << " " << k;
            EXPECT_NEAR(r[k].points[0].y(), l[k].points[0].y(), 1e-9) << j << " " << k;
        }
    }
    // Lane 0's spiral starts at angle 142 and radius 30 about (252, 252): the 46th point.
    const QPointF p0 = left[0].elements[45].points[0];
    EXPECT_NEAR(p0.x(), 252 + 30 * std::cos(142 * M_PI / 180), 1e-9);
    EXPECT_NEAR(p0.y(), 252 + 30 * std::sin(142 * M_PI / 180), 1e-9);
    EXPECT_EQ(LaptopLanes::shading(true, XrayInk::dark()).from, QPointF(34, 330));
    EXPECT_EQ(LaptopLanes::shading(false, XrayInk::dark()).to, QPointF(700, 30));
}

TEST(LaptopXrayRulesTest, LaneGroupsAndFlowFields) {
    const AirflowFrame motion{-10, -20, -30};
    EXPECT_TRUE(LaptopLanes::groups(0, motion, XrayInk::dark()).empty());
    const auto one = LaptopLanes::groups(1, motion, XrayInk::dark());
    ASSERT_EQ(one.size(), 1U);
    // Each group takes its phase from its own seat's clock in the frame: the first value for the
    // left rotor, the second for the right.
    EXPECT_EQ(one[0].phase, -10);
    const auto three = LaptopLanes::groups(3, motion, XrayInk::dark());
    ASSERT_EQ(three.size(), 2U);
    EXPECT_EQ(three[1].phase, -20);

    const auto& none = LaptopLanes::flowField(0);
    // No fans still gives a field with an id of its own, just without lanes or points.
    EXPECT_EQ(none.id, "laptop-0");
    EXPECT_EQ(none.laneCount, 0);
    EXPECT_TRUE(none.points.empty());
    const auto& two = LaptopLanes::flowField(2);
    // Comparing addresses shows more than equal contents: three fans get the very same object as
    // two, so there is no separate field for them.
    EXPECT_EQ(&LaptopLanes::flowField(3), &two);
    EXPECT_EQ(two.id, "laptop-2");
    EXPECT_EQ(two.laneCount, 10);
    EXPECT_FLOAT_EQ(two.points[0][0], 0.034F);
    // Points are stored as fractions of the 1000 unit width, so 34 becomes 0.034 and 966 becomes
    // 0.966. With 48 points per lane and five left lanes, index 240 is the first point of the
    // right set.
    EXPECT_FLOAT_EQ(two.points[48 * 5][0], 0.966F);
    EXPECT_EQ(LaptopLanes::flowField(1).laneCount, 5);
}

TEST(LaptopXrayRulesTest, ZoomFlightGenerations) {
    // A backdrop tap during the flight in: the flight in's completion finds a newer generation.
    ZoomFlight f;
    const auto in = f.begin(2.2, false);
    EXPECT_TRUE(f.hiRes);
    EXPECT_EQ(in.from, 1);
    const auto out = f.begin(1, false);
    // A stale landing is refused and changes nothing: the drawing zoom stays at 1, and high
    // resolution stays on because the flight out is still under way.
    EXPECT_FALSE(f.land(in.generation, 2.2));
    EXPECT_EQ(f.drawZoom, 1);
    EXPECT_TRUE(f.hiRes);
    EXPECT_TRUE(f.land(out.generation, 1));
    EXPECT_FALSE(f.hiRes);

    // From a zoomed rest the zoom moves from the drawing into the flight scale.
    ZoomFlight z;
    // Landing hands the zoom over to the drawing, which makes 2.2 the starting value of the next
    // flight.
    z.land(z.begin(2.2, false).generation, 2.2);
    EXPECT_EQ(z.drawZoom, 2.2);
    const auto back = z.begin(1, false);
    EXPECT_EQ(back.from, 2.2);
    // The two factors swap in one step: 2.2 leaves the drawing and enters the flight scale, so
    // their product, and with it the size on screen, doesn't jump when the flight starts.
    EXPECT_EQ(z.drawZoom, 1);
    EXPECT_EQ(z.flightScale, 2.2);

    // Reduce motion lands at once.
    ZoomFlight r;
    // An immediate flight sets its final state inside begin, with no land call. High resolution
    // then depends on the goal: on at 2.2, off at 1.
    const auto now = r.begin(2.2, true);
    EXPECT_TRUE(now.immediate);
    EXPECT_EQ(r.drawZoom, 2.2);
    EXPECT_TRUE(r.hiRes);
    r.begin(1, true);
    EXPECT_EQ(r.drawZoom, 1);
    EXPECT_FALSE(r.hiRes);
}

TEST(LaptopXrayRulesTest, CardValuesAndTexts) {
    const FanInfo fan{0, "Left fan", "F0Ac", 1200, 6200};
    using M = SheetModel::Mode;
    // Auto: the live speed; commanded: the target (the display speed when the targets are short).
    auto v = LaptopInspection::cardValues(fan, false, {3700}, {M::automatic}, {5000}, 0);
    EXPECT_FALSE(v.commanded);
    EXPECT_EQ(v.shown, 3700);
    EXPECT_DOUBLE_EQ(v.fraction, 0.5);
    v = LaptopInspection::cardValues(fan, false, {3700}, {M::constant}, {6200}, 0);
    EXPECT_TRUE(v.commanded);
    EXPECT_EQ(v.fraction, 1);
    v = LaptopInspection::cardValues(fan, false, {3700}, {M::constant}, {}, 0);
    EXPECT_EQ(v.shown, 3700);
    // Index 1 is past the end of each empty list, so speed and mode fall back to 0 and automatic;
    // 0 lies below the minimum of 1200 and is clamped to a fraction of 0.
    v = LaptopInspection::cardValues(fan, false, {}, {}, {}, 1);
    EXPECT_EQ(v.display, 0);
    EXPECT_EQ(v.mode, M::automatic);
    EXPECT_EQ(v.fraction, 0);

    EXPECT_EQ(LaptopInspection::fraction(2000, 2000, 2000), 1); // NaN counts as 1
    // Equal limits divide by zero: -100 / 0 is minus infinity, which clamps to 0, whereas 0 / 0
    // above is NaN.
    EXPECT_EQ(LaptopInspection::fraction(1900, 2000, 2000), 0);
    EXPECT_EQ(LaptopInspection::fraction(9000, 1200, 6200), 1);

    // A track without a width yields no fraction at all.
    EXPECT_FALSE(LaptopInspection::dragFraction(10, 0).has_value());
    EXPECT_FALSE(LaptopInspection::dragFraction(0, 0).has_value());
    EXPECT_FALSE(LaptopInspection::dragFraction(10, -3).has_value());
    EXPECT_FALSE(LaptopInspection::dragFraction(NAN, 100).has_value());
    // A drag isn't clamped here: a pointer 8 to the left of a track 100 wide gives -0.08.
    EXPECT_EQ(LaptopInspection::dragFraction(-8, 100), -0.08);
    EXPECT_EQ(LaptopInspection::dragFraction(50, 100), 0.5);

    // A lone fan has no side to name. From two fans on, index 0 is left and index 1 is right.
    EXPECT_EQ(LaptopInspection::fanWord(1, 0), "FAN");
    EXPECT_EQ(LaptopInspection::fanWord(2, 0), "LEFT FAN");
    EXPECT_EQ(LaptopInspection::fanWord(3, 1), "RIGHT FAN");
    EXPECT_EQ(LaptopInspection::chromeTitle(2, 1), "INSPECTING RIGHT FAN");
    EXPECT_EQ(LaptopInspection::plateLabel(2, 0), "Left");
    EXPECT_EQ(LaptopInspection::plateLabel(3, 1), "Right");
    EXPECT_EQ(LaptopInspection::plateLabel(1, 0), "Fan");
}

} // namespace
} // namespace norlo
