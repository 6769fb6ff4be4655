// The host's rules as tables: layers, telemetry, clock inputs, the inspection zoom, anchor and card side,
// targets and plates, and the inspection card's fill.
#include "Norlo/GUI/Xray/ChassisXrayViewRules.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "Norlo/GUI/Xray/FanInspectionChrome.h"
#include "Norlo/GUI/Xray/NeutralXray.h"
#include "Norlo/GUI/Xray/XrayFlowField.h"
#include "NorloCore/XrayRamp.h"
#include "support/LanguageGuard.h"

namespace norlo {
namespace {

using AirflowMode = SheetModel::AirflowMode;

TEST(ChassisXrayViewRulesTest, LayersBySituation) {
    struct Case {
        bool snapshot;
        AirflowMode mode;
        bool reduceMotion;
        int seats;
        ChassisHostLayers expected; // gpu, air, airRuns, lanes, blades
        bool gpuAvailable = true;
    };
    const Case cases[] = {
        {false, AirflowMode::simple, false, 2, {false, true, true, true, true}},
        // Airflow off: blades still drawn, no lanes, the clock paused.
        {false, AirflowMode::off, false, 2, {false, true, false, false, true}},
        {false, AirflowMode::advanced, false, 2, {true, false, false, false, false}},
        // Reduce motion: no GPU layer, a frozen air layer.
        {false, AirflowMode::advanced, true, 2, {false, true, false, true, true}},
        {false, AirflowMode::simple, true, 2, {false, true, false, true, true}},
        // Snapshots never use the GPU layer and never run.
        {true, AirflowMode::advanced, false, 2, {false, true, false, true, true}},
        {true, AirflowMode::simple, false, 2, {false, true, false, true, true}},
        // No seats: nothing of the air is drawn and nothing runs.
        {false, AirflowMode::simple, false, 0, {false, true, false, false, false}},
        // Without OpenGL the advanced mode's air is drawn and run on the canvas.
        {false, AirflowMode::advanced, false, 2, {false, true, true, true, true}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ChassisHostLayers::of(c.snapshot, c.mode, c.reduceMotion, c.seats, c.gpuAvailable),
                  c.expected)
            << c.snapshot << " " << int(c.mode) << " " << c.reduceMotion << " " << c.seats;
    }
}

TEST(ChassisXrayViewRulesTest, TelemetryFillsEverySeat) {
    const test::LanguageGuard english("en");
    // Fewer readings than seats: the missing seats read 0.
    const XrayTelemetry t =
        ChassisXrayRules::telemetry(50, {1800}, 3, 5000, TemperatureUnit::fahrenheit, XrayInk::light());
    EXPECT_EQ(t.seatRPM, (std::vector<double>{1800, 0, 0}));
    EXPECT_EQ(t.seatLabel, (std::vector<std::string>{"Fan 1", "Fan 2", "Fan 3"}));
    EXPECT_DOUBLE_EQ(t.watts, 18 + 0.42 * (50 - 62)); // below 18 under 62 °C, not clamped
    EXPECT_EQ(t.maxRPM, 5000);
    EXPECT_EQ(t.unit, TemperatureUnit::fahrenheit);
    EXPECT_EQ(t.ink, &XrayInk::light());
    EXPECT_EQ(ChassisXrayRules::seatLabels(1), (std::vector<std::string>{"Fan"}));
    EXPECT_EQ(ChassisXrayRules::seatLabels(2), (std::vector<std::string>{"Left fan", "Right fan"}));
    EXPECT_TRUE(ChassisXrayRules::seatLabels(0).empty());
    // More readings than seats: the extra ones are not drawn.
    EXPECT_EQ(
        ChassisXrayRules::telemetry(50, {1, 2, 3}, 1, 0, TemperatureUnit::celsius, XrayInk::dark()).seatRPM,
        (std::vector<double>{1}));
}

// The still layers print the chip temperature in tenths and colour parts by it: a step of the eased
// reading that changes neither keeps the drawing, one that crosses a tenth's rounding edge does not.
TEST(ChassisXrayViewRulesTest, StillKeyFollowsWhatTheStillLayersShow) {
    auto key = [](double soc, TemperatureUnit unit = TemperatureUnit::celsius,
                  const XrayInk& ink = XrayInk::light(), int seats = 2) {
        return ChassisXrayRules::stillKey(
            ChassisXrayRules::telemetry(soc, {1800, 1900}, seats, 5000, unit, ink));
    };
    struct Case {
        double a;
        double b;
        bool same;
    };
    const Case cases[] = {
        {64.41, 64.44, true},    // both print 64.4, colours within one level
        {64.449, 64.451, false}, // 64.4 against 64.5
        {64.46, 64.49, true},
        {64.49, 64.51, false},                                         // a tenth further
        {-0.01, 0.01, false},                                          // below zero rounds down too
        {std::nan(""), std::numeric_limits<double>::infinity(), true}, // no reading keys alike
    };
    for (const auto& c : cases) {
        EXPECT_EQ(key(c.a) == key(c.b), c.same) << c.a << " " << c.b;
    }
    EXPECT_NE(key(64.4), key(64.4, TemperatureUnit::fahrenheit));
    EXPECT_NE(key(64.4), key(64.4, TemperatureUnit::celsius, XrayInk::dark()));
    EXPECT_NE(key(64.4), key(64.4, TemperatureUnit::celsius, XrayInk::light(), 1));
}

TEST(ChassisXrayViewRulesTest, TheCaseAndPartsKeyByAQuarterOfADegreeWithinTwoColourLevels) {
    auto heat = [](double soc) {
        return ChassisXrayRules::stillKey(ChassisXrayRules::telemetry(soc, {1800, 1900}, 2, 5000,
                                                                      TemperatureUnit::celsius,
                                                                      XrayInk::light()),
                                          ChassisXrayRules::heatTemperatureStep);
    };
    EXPECT_EQ(heat(64.38), heat(64.46)) << "a new tenth on the label, the same colours";
    EXPECT_NE(heat(64.49), heat(64.51));
    // Within a step no ramp colour moves by two whole levels, over the whole ramp and beyond its ends.
    const double step = ChassisXrayRules::heatTemperatureStep;
    double worst = 0;
    for (double t = 20; t <= 110; t += 0.01) {
        const RGB at = XrayRamp::color(t);
        const RGB keyed = XrayRamp::color(std::floor(t / step) * step);
        worst =
            std::max({worst, std::abs(at.r - keyed.r), std::abs(at.g - keyed.g), std::abs(at.b - keyed.b)});
    }
    EXPECT_LT(worst * 255, 2.0);
}

TEST(ChassisXrayViewRulesTest, SpeedsAndClockInputs) {
    XrayTelemetry t;
    t.seatRPM = {3000, 1500};
    t.maxRPM = 6000;
    EXPECT_EQ(ChassisXrayRules::seatSpeeds(t), (std::vector<double>{0.5, 0.25}));
    t.maxRPM = 0; // a maximum below 1 counts as 1
    EXPECT_EQ(ChassisXrayRules::seatSpeeds(t), (std::vector<double>{3000, 1500}));

    struct Case {
        int seats;
        std::vector<double> rpms;
        ChassisXrayRules::ClockInputs expected;
    };
    const Case cases[] = {
        {0, {}, {0, 0, 6000, false}},
        {1, {2400}, {2400, 2400, 6000, true}}, // one seat turns both sides
        {2, {2400, 1200}, {2400, 1200, 6000, true}},
        {4, {2400, 1200, 900, 800}, {2400, 1200, 6000, true}},
    };
    for (const auto& c : cases) {
        XrayTelemetry tel;
        tel.seatRPM = c.rpms;
        tel.maxRPM = 6000;
        EXPECT_EQ(ChassisXrayRules::clockInputs(tel, ChassisLayout::neutral(c.seats)), c.expected) << c.seats;
    }
}

TEST(ChassisXrayViewRulesTest, ReduceMotionFreezesTheFrameWithoutTouchingTheClock) {
    XrayTelemetry t;
    t.seatRPM = {6000, 6000};
    t.maxRPM = 6000;
    const ChassisLayout l = ChassisLayout::neutral(2);
    AirflowClock clock;
    EXPECT_EQ(ChassisXrayRules::sample(clock, 10, t, l, true), AirflowFrame{});
    EXPECT_FALSE(clock.lastTime().has_value());
    ChassisXrayRules::sample(clock, 10, t, l, false);
    const AirflowFrame moved = ChassisXrayRules::sample(clock, 10.05, t, l, false);
    EXPECT_LT(moved.left, 0);
    EXPECT_EQ(moved.left, moved.right);
    // No seats: only the flow moves.
    AirflowClock empty;
    ChassisXrayRules::sample(empty, 10, XrayTelemetry{}, ChassisLayout::neutral(0), false);
    const AirflowFrame still =
        ChassisXrayRules::sample(empty, 10.05, XrayTelemetry{}, ChassisLayout::neutral(0), false);
    EXPECT_EQ(still.left, 0);
    EXPECT_LT(still.flow, 0);
}

TEST(ChassisXrayViewRulesTest, InspectionZoomAndAnchor) {
    ChassisLayout l = ChassisLayout::neutral(1); // r = 132: 970 / 264 ≈ 3.67, capped
    EXPECT_DOUBLE_EQ(ChassisXrayRules::inspectionZoom(l, 0), 2.2);
    const ChassisLayout& mini = ChassisLayout::miniSection(); // r = 276
    EXPECT_DOUBLE_EQ(ChassisXrayRules::inspectionZoom(mini, 0), 1000 * 0.97 / 552);
    l.seats[0].radius = 300;
    EXPECT_DOUBLE_EQ(ChassisXrayRules::inspectionZoom(l, 0), 970.0 / 600);
    for (double bad : {0.0, -5.0, std::numeric_limits<double>::quiet_NaN()}) {
        l.seats[0].radius = bad;
        EXPECT_DOUBLE_EQ(ChassisXrayRules::inspectionZoom(l, 0), 2.2) << bad;
    }
    EXPECT_DOUBLE_EQ(ChassisXrayRules::inspectionZoom(l, 1), 2.2);
    EXPECT_DOUBLE_EQ(ChassisXrayRules::inspectionZoom(l, -1), 2.2);

    const ChassisLayout two = ChassisLayout::neutral(2);
    const QPointF a = ChassisXrayRules::zoomAnchor(two, 1);
    EXPECT_DOUBLE_EQ(a.x(), two.seats[1].center.x / 1000);
    EXPECT_DOUBLE_EQ(a.y(), 236.0 / 520);
    EXPECT_EQ(ChassisXrayRules::zoomAnchor(two, 2), QPointF(0.5, 0.5));
    EXPECT_EQ(ChassisXrayRules::zoomAnchor(ChassisLayout::neutral(0), 0), QPointF(0.5, 0.5));
}

TEST(ChassisXrayViewRulesTest, CardSide) {
    // A wide layout (the chin, 1000 × 300) puts the card away from the fan.
    const ChassisLayout chin = ChassisLayout::imacChin(2); // seats at x 218 and 800
    EXPECT_EQ(ChassisXrayRules::cardSide(chin, 0), CardSide::trailing);
    EXPECT_EQ(ChassisXrayRules::cardSide(chin, 1), CardSide::leading);
    EXPECT_EQ(ChassisXrayRules::cardSide(chin, 7), CardSide::trailing); // no seat counts as x = 0
    // Other layouts: leading for seat 0, trailing for every other.
    const ChassisLayout neutral = ChassisLayout::neutral(3);
    EXPECT_EQ(ChassisXrayRules::cardSide(neutral, 0), CardSide::leading);
    EXPECT_EQ(ChassisXrayRules::cardSide(neutral, 1), CardSide::trailing);
    EXPECT_EQ(ChassisXrayRules::cardSide(neutral, 2), CardSide::trailing);
}

TEST(ChassisXrayViewRulesTest, ViewMapTargetsAndPlates) {
    const XrayViewMap plain = XrayViewMap::of({500, 260}, 1000, 1, {0.3, 0.7});
    EXPECT_EQ(plain.map(ChassisLayout::P{100, 200}), QPointF(50, 100)); // no offset at zoom 1
    const XrayViewMap zoomed = XrayViewMap::of({500, 260}, 1000, 2, {0.5, 0.5});
    EXPECT_EQ(zoomed.map(ChassisLayout::P{500, 260}), QPointF(250, 130)); // the anchor stays put

    using Seat = ChassisLayout::Seat;
    using Style = ChassisLayout::SeatStyle;
    const Seat disc{{500, 236}, 100, false, Style::disc, 1, 0};
    const Seat rotor{{567, 272}, 276, false, Style::cutRotor, 5.2, 0};
    const Seat flat{{500, 200}, 50, false, Style::cutRotor, 0, 0};
    const XrayViewMap half = XrayViewMap::of({500, 210}, 1000, 1, {0.5, 0.5});
    struct Case {
        Seat seat;
        ChassisXrayRules::TargetShape expected;
    };
    const Case cases[] = {
        {disc, {QRectF(200, 68, 100, 100), 50}}, // corners of the radius: a circle
        // A cut rotor: its housing's height, corners min(height × 0.28, 18).
        {rotor,
         {QRectF(283.5 - 138, 136 - 276 / 5.2 / 2, 276, 276 / 5.2), std::min(552 / 5.2 * 0.28, 18.0) * 0.5}},
        // An aspect of 0 or below is taken as 0.01.
        {flat, {QRectF(225, 100 - 2500, 50, 5000), 25}},
    };
    for (const auto& c : cases) {
        const auto shape = ChassisXrayRules::target(c.seat, half);
        EXPECT_NEAR(shape.rect.left(), c.expected.rect.left(), 1e-9);
        EXPECT_NEAR(shape.rect.top(), c.expected.rect.top(), 1e-9);
        EXPECT_NEAR(shape.rect.width(), c.expected.rect.width(), 1e-9);
        EXPECT_NEAR(shape.rect.height(), c.expected.rect.height(), 1e-9);
        EXPECT_NEAR(shape.corner, c.expected.corner, 1e-9);
    }

    // Plates float 23 above small round fans and sit on large or cut ones.
    const Seat small{{218, 190}, 52, false, Style::disc, 1, 0};
    EXPECT_EQ(ChassisXrayRules::plateCentre(small), (ChassisLayout::P{218, 190 - 52 - 23}));
    EXPECT_EQ(ChassisXrayRules::plateCentre(disc), disc.center);
    EXPECT_EQ(ChassisXrayRules::plateCentre(rotor), rotor.center);
    Seat smallRotor = small;
    smallRotor.aspect = 2;
    EXPECT_EQ(ChassisXrayRules::plateCentre(smallRotor), small.center);
}

TEST(ChassisXrayViewRulesTest, LaneGroupsFlowFieldAndHighlights) {
    const NeutralXray& r = NeutralXray::shared();
    const ChassisLayout l = r.layout(3);
    const AirflowFrame m{1.5, -2.5, 7};
    const auto groups = ChassisXrayRules::laneGroups(r, l, m, XrayInk::dark());
    ASSERT_EQ(groups.size(), 3U);
    EXPECT_EQ(groups[0].phase, 1.5);
    EXPECT_EQ(groups[1].phase, -2.5);
    EXPECT_EQ(groups[2].phase, 1.5);
    EXPECT_EQ(groups[1].lanes, r.lanes(l, 1));
    EXPECT_EQ(groups[1].shading, r.laneShading(l, 1, XrayInk::dark()));
    EXPECT_TRUE(ChassisXrayRules::laneGroups(r, r.layout(0), m, XrayInk::dark()).empty());

    EXPECT_EQ(ChassisXrayRules::flowFieldId(l), "neutral-3");
    EXPECT_EQ(ChassisXrayRules::flowFieldId(ChassisLayout::miniSection()), "miniSection-1");
    const XrayFlowField& field = ChassisXrayRules::flowField(r, l);
    EXPECT_EQ(field.id, "neutral-3");
    EXPECT_EQ(field.seats.size(), 3U);
    EXPECT_EQ(&ChassisXrayRules::flowField(r, l), &field); // made once per family and seat count

    EXPECT_EQ(ChassisXrayRules::housingHighlight(1, 1, std::nullopt), 1);
    EXPECT_EQ(ChassisXrayRules::housingHighlight(1, std::nullopt, 1), 0.4);
    EXPECT_EQ(ChassisXrayRules::housingHighlight(1, 0, 0), 0);
}

TEST(ChassisXrayViewRulesTest, CardFraction) {
    struct Case {
        double shown;
        double minRPM;
        double maxRPM;
        double expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {3700, 1200, 6200, 0.5},
        {800, 1200, 6200, 0},  // below the range: empty
        {9000, 1200, 6200, 1}, // above it: full
        // Equal (or less than 1 RPM apart) bounds divide by 1.
        {2000, 2000, 2000, 0},
        {1999, 2000, 2000, 0},
        {2001, 2000, 2000, 1},
        {2000.5, 2000, 2000.4, 0.5},
        {3000, 5000, 1000, 0}, // a range upside down divides by 1 too
        {nan, 1200, 6200, 0},
        {std::numeric_limits<double>::infinity(), 1200, 6200, 1},
    };
    for (const auto& c : cases) {
        const double f = ChassisXrayRules::cardFraction(c.shown, c.minRPM, c.maxRPM);
        EXPECT_TRUE(std::isfinite(f));
        EXPECT_DOUBLE_EQ(f, c.expected) << c.shown << " in " << c.minRPM << "…" << c.maxRPM;
    }
}

TEST(ChassisXrayViewRulesTest, ChromeTitleUpperCasesTheName) {
    const test::LanguageGuard english("en");
    EXPECT_EQ(FanInspectionChrome::title("Left fan"), "INSPECTING LEFT FAN");
    EXPECT_EQ(FanInspectionChrome::title("Fan 3"), "INSPECTING FAN 3");
    EXPECT_EQ(FanInspectionChrome::row({300, 200}), QRectF(14, 14, 272, 30));
    EXPECT_EQ(FanInspectionChrome::row({10, 200}).width(), 0);
}

} // namespace
} // namespace norlo
