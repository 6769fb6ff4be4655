/*
 * Covers the curve that maps a temperature to a fan speed, and the editing of its points. Lookups
 * interpolate linearly between neighbouring points and stay flat outside them. Moving a point
 * rounds it and keeps it within the grid and 3 degrees from its neighbours, while adding one
 * places it on the existing curve. Edits that cannot be carried out leave the curve unchanged, and
 * points that are not finite cannot be written as JSON.
 */
#include <cmath>
#include <limits>
#include <unordered_set>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "NorloCore/FanCurve.h"

using namespace norlo;

namespace {

// Temperatures run from 30 to 100, the top speed is 6200 and the hardware minimum is 1200. Moving
// a point enforces the first three but not the last.
const FanGrid grid{30, 100, 6200, 1200};

FanCurve threePoints() {
    return FanCurve({{35, 1200}, {52, 1700}, {68, 3120}}, grid);
}

TEST(FanCurveTest, InterpolatesFlatBeyondTheEnds) {
    // Without points the speed is 0, and a single point gives its own speed everywhere.
    FanCurve empty({}, grid);
    EXPECT_EQ(empty.rpm(-40), 0);
    EXPECT_EQ(empty.rpm(60), 0);
    FanCurve one({{50, 2500}}, grid);
    EXPECT_EQ(one.rpm(10), 2500);
    EXPECT_EQ(one.rpm(90), 2500);

    FanCurve two({{35, 1200}, {95, 6200}}, grid);
    // 65 lies halfway between 35 and 95, so the speed is 1200 + 30/60 * 5000 = 3700.
    struct Case {
        double temp, rpm;
    } cases[] = {{20, 1200}, {35, 1200}, {65, 3700}, {95, 6200}, {120, 6200}};
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(two.rpm(c.temp), c.rpm) << c.temp;
    }
    // Not rounded: between the bracketing speeds.
    EXPECT_DOUBLE_EQ(two.rpm(36), 1200 + 5000.0 / 60);
}

TEST(FanCurveTest, SharedTemperatureIsAVerticalStep) {
    FanCurve step({{40, 1000}, {50, 2000}, {50, 3000}, {60, 4000}}, grid);
    // The step itself belongs to the lower segment. Past it, the second point at 50 takes over: 55
    // is halfway from 3000 to 4000. No division by the zero width of the step may happen.
    EXPECT_DOUBLE_EQ(step.rpm(50), 2000);
    EXPECT_DOUBLE_EQ(step.rpm(55), 3500);
    EXPECT_DOUBLE_EQ(step.rpm(45), 1500);
}

TEST(FanCurveTest, NaNTemperatureReadsNoPointBeyondTheList) {
    FanCurve curve = threePoints();
    // Every ordered comparison with NaN is false, so a search for the bracketing points finds
    // none; the last point's speed is the defined answer.
    EXPECT_EQ(curve.rpm(std::numeric_limits<double>::quiet_NaN()), 3120);
}

TEST(FanCurveTest, MovePointRoundsAndClamps) {
    // Point 1 lies between 35 and 68, so it may move from 38 to 65. Speeds snap to multiples of
    // 20: 2509 / 20 = 125.45 gives 125 steps, or 2500, while 2510 / 20 = 125.5 gives 126, or 2520.
    struct Case {
        int index;
        double temp, rpm;
        CurvePoint expected;
    } cases[] = {
        {1, 30, 1700, {38, 1700}},                               // previous + 3
        {1, 80, 1700, {65, 1700}},                               // next - 3
        {1, 50, 2509, {50, 2500}},                               // 20-RPM steps
        {1, 50, 2510, {50, 2520}},                               // halves away from zero
        {1, 50, -50, {50, 0}},                                   // never negative
        {1, 50, 9000, {50, 6200}},                               // at most rpmMax
        {1, 50, 500, {50, 500}},                                 // may sit below the hardware minimum
        {1, 47.5, 1700, {48, 1700}},                             // whole degrees, halves away from zero
        {1, 47.49, 1700, {47, 1700}}, {0, 10, 1200, {30, 1200}}, // first point: grid minimum
        {2, 130, 3120, {100, 3120}},                             // last point: grid maximum
    };
    for (const auto& c : cases) {
        FanCurve curve = threePoints();
        curve.movePoint(c.index, c.temp, c.rpm);
        EXPECT_EQ(curve.points[c.index], c.expected) << c.index << " " << c.temp << " " << c.rpm;
        // Neighbours limit a move and are not pushed aside by it.
        for (int i = 0; i < 3; ++i) {
            if (i != c.index) {
                EXPECT_EQ(curve.points[i], threePoints().points[i]);
            }
        }
    }
}

TEST(FanCurveTest, MovePointBetweenCloseNeighboursTakesTheUpperBound) {
    FanCurve curve({{40, 1000}, {42, 1500}, {44, 2000}}, grid);
    // The allowed range is empty here, so the order of the two limits decides; std::clamp has no
    // defined result when the lower bound exceeds the upper.
    curve.movePoint(1, 42, 1500);
    EXPECT_EQ(curve.points[1], CurvePoint(41, 1500)); // next - 3 = 41 lies below previous + 3 = 43
}

TEST(FanCurveTest, MovePointIgnoresBadIndexAndNonFiniteValues) {
    // The first index on either side of the valid range 0 to 2.
    for (int index : {-1, 3}) {
        FanCurve curve = threePoints();
        curve.movePoint(index, 50, 2000);
        EXPECT_EQ(curve, threePoints());
    }
    FanCurve curve = threePoints();
    curve.movePoint(1, std::numeric_limits<double>::quiet_NaN(), 2000);
    curve.movePoint(1, 50, std::numeric_limits<double>::infinity());
    EXPECT_EQ(curve, threePoints());
}

TEST(FanCurveTest, AddPointLiesOnTheCurve) {
    FanCurve curve = threePoints();
    auto at = curve.addPoint(60.4); // rounds to 60; rpm(60) = 1700 + 8/16 * 1420 = 2410 -> 2420
    // The returned value is the index of the new point, which lets a caller go on to select or
    // move it.
    ASSERT_EQ(at, 2);
    EXPECT_EQ(curve.points[2], CurvePoint(60, 2420));
    EXPECT_EQ(curve.points.size(), 4u);

    // At an existing temperature: right after it, same speed.
    FanCurve same = threePoints();
    EXPECT_EQ(same.addPoint(68), 3);
    EXPECT_EQ(same.points[3], CurvePoint(68, 3120));

    // Beyond the ends: no bounds, flat speeds.
    FanCurve left = threePoints();
    // Moving the first point to 10 would pull it up to 30; adding does not.
    EXPECT_EQ(left.addPoint(10), 0);
    EXPECT_EQ(left.points[0], CurvePoint(10, 1200));
    FanCurve right = threePoints();
    EXPECT_EQ(right.addPoint(140), 3);
    EXPECT_EQ(right.points[3], CurvePoint(140, 3120));
}

TEST(FanCurveTest, AddPointStopsAtSixPoints) {
    FanCurve curve({{30, 1000}, {40, 2000}, {50, 3000}, {60, 4000}, {70, 5000}}, grid);
    // The sixth point is accepted and the seventh refused, with the curve left as it was.
    EXPECT_TRUE(curve.addPoint(45).has_value());
    EXPECT_EQ(curve.points.size(), FanCurve::maxPoints);
    FanCurve full = curve;
    EXPECT_EQ(curve.addPoint(55), std::nullopt);
    EXPECT_EQ(curve, full);
}

TEST(FanCurveTest, RemovePointKeepsTwo) {
    FanCurve two({{35, 1200}, {95, 6200}}, grid);
    // The index is valid; the refusal comes from the minimum of two points.
    EXPECT_FALSE(two.removePoint(0));
    EXPECT_EQ(two.points.size(), 2u);

    FanCurve three = threePoints();
    EXPECT_FALSE(three.removePoint(3));
    EXPECT_FALSE(three.removePoint(-1));
    EXPECT_TRUE(three.removePoint(1));
    EXPECT_EQ(three.points, (std::vector<CurvePoint>{{35, 1200}, {68, 3120}}));
}

TEST(FanCurveTest, PointEqualityAndHashTreatSignedZerosAlike) {
    CurvePoint a(0.0, 0.0), b(-0.0, -0.0);
    EXPECT_EQ(a, b);
    // Zero and negative zero compare equal but differ in their bits, so hashing the raw bits would
    // break the rule that equal keys have equal hashes, and the lookup below could miss.
    EXPECT_EQ(std::hash<CurvePoint>{}(a), std::hash<CurvePoint>{}(b));
    std::unordered_set<CurvePoint> set{a};
    EXPECT_TRUE(set.contains(b));
}

TEST(FanCurveTest, PointJson) {
    auto json = CurvePoint(35.5, 1200).toJson();
    ASSERT_TRUE(json);
    EXPECT_EQ(CurvePoint::fromJson(*json), CurvePoint(35.5, 1200));
    EXPECT_EQ(CurvePoint::fromJson(nlohmann::json::parse(R"({"temp": 40, "rpm": 2000, "x": 1})")),
              CurvePoint(40, 2000));

    // Text, Booleans and null are not converted to numbers, and a point must be an object with
    // both members.
    for (const char* bad : {R"({"temp": 40})", R"({"temp": "40", "rpm": 1})", R"({"temp": true, "rpm": 1})",
                            R"({"temp": null, "rpm": 1})", R"([40, 2000])", R"(40)"}) {
        EXPECT_EQ(CurvePoint::fromJson(nlohmann::json::parse(bad)), std::nullopt) << bad;
    }
    EXPECT_EQ(CurvePoint(std::numeric_limits<double>::quiet_NaN(), 1).toJson(), std::nullopt);
    // One infinite speed refuses the whole list, so no point is dropped silently.
    EXPECT_EQ(curvePointsToJson({{30, 1}, {40, std::numeric_limits<double>::infinity()}}), std::nullopt);
}

} // namespace
