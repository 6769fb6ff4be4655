/*
 * Exercises the arithmetic behind the fan controls without creating a widget: a size, a speed
 * range or a curve goes in, and rectangles, fractions, colours or paths come out. Ordinary layouts
 * are pinned to hand-computed numbers; zero widths, empty ranges, NaN and infinity must then give
 * a usable default or nullopt. Pointer and drag conversions leave out-of-range results unlimited,
 * whereas the fraction for a given speed is held between 0 and 1. The tests keep no state between
 * them.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "Norlo/GUI/Control/ConstantSliderGeometry.h"
#include "Norlo/GUI/Control/CurvePlotGeometry.h"
#include "Norlo/GUI/Control/CurveVector.h"
#include "Norlo/GUI/Control/ModePickerGeometry.h"
#include "Norlo/GUI/Control/PresetChipGeometry.h"
#include "Norlo/GUI/Kit/Theme.h"

using namespace norlo;

namespace {
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();
} // namespace

TEST(ModePickerGeometry, SegmentsAndHighlightOfA308PointPicker) {
    // Taking 4 off both ends of 308 leaves 300, which three highlights of 100 fill without gaps.
    // The buttons share the same 300 but keep two gaps of 4, so one is (300 - 8) / 3 = 97.33 wide.
    const ModePickerGeometry g{308};
    EXPECT_DOUBLE_EQ(g.segmentWidth(), 100);
    const double highlightLeft[] = {4, 104, 204};
    for (int i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(g.highlightRect(i).left(), highlightLeft[i]);
        EXPECT_DOUBLE_EQ(g.highlightRect(i).right(), highlightLeft[i] + 100);
        EXPECT_NEAR(g.buttonRect(i).width(), 97.0 + 1.0 / 3.0, 1e-9);
    }
    // The buttons are 4 apart; a click in a gap chooses nothing.
    EXPECT_NEAR(g.buttonRect(1).left() - g.buttonRect(0).right(), 4, 1e-9);
    EXPECT_EQ(g.segmentAt({50, 19}), 0);
    EXPECT_EQ(g.segmentAt({g.buttonRect(0).right() + 2, 19}), std::nullopt);
    EXPECT_EQ(g.segmentAt({300, 19}), 2);
}

TEST(PresetChipGeometry, AdaptiveColumns) {
    struct Case {
        double width;
        bool compact;
        ChipColumns expected;
    };
    // The expected counts follow floor((width + 8) / (minimum + 8)), since n columns have n - 1
    // gaps. For 680 that is 688 / 168 = 4.09, so 4 columns of (680 - 24) / 4 = 164; for 327 it is
    // 1.99, so 1. Zero and NaN still give one column, with a finite width.
    const Case cases[] = {
        {340, false, {2, 166}},      // 160 minimum, 8 between
        {327, false, {1, 327}},      // one short of two columns
        {328, false, {2, 160}},      // exactly two
        {680, false, {4, 164}},      //
        {276, true, {2, 134}},       // compact columns shrink to 130
        {100, false, {1, 100}},      // narrower than one column: one column, as wide as there is
        {0, false, {1, 0}},          // not laid out yet
        {notANumber, false, {1, 0}}, //
    };
    for (const auto& c : cases) {
        const auto got = PresetChipGeometry::columns(c.width, c.compact);
        EXPECT_EQ(got.count, c.expected.count) << c.width;
        EXPECT_DOUBLE_EQ(got.width, c.expected.width) << c.width;
    }
}

TEST(PresetChipGeometry, MiniCurveMapsIntoTheChipFrame) {
    // Temperatures 30 to 100 spread over x 0 to 44, and speeds 0 to 6200 run from y 18 up to 2. So
    // 114 degrees gives 84 / 70 * 44 = 52.8, and 12400 RPM gives 18 - 2 * 16 = -14.
    EXPECT_EQ(PresetChipGeometry::miniPoint({65, 3100}), QPointF(22, 10)); // the frame's centre
    EXPECT_EQ(PresetChipGeometry::miniPoint({30, 0}), QPointF(0, 18));
    EXPECT_EQ(PresetChipGeometry::miniPoint({100, 6200}), QPointF(44, 2));
    // Not clamped: outside points draw outside the frame.
    EXPECT_EQ(PresetChipGeometry::miniPoint({114, 12400}), QPointF(52.8, -14));
    EXPECT_TRUE(PresetChipGeometry::miniCurve({}).isEmpty());
    const auto path = PresetChipGeometry::miniCurve({{30, 0}, {65, 3100}, {100, 6200}});
    EXPECT_EQ(path.elementCount(), 3);
    EXPECT_EQ(QPointF(path.elementAt(2)), QPointF(44, 2));
}

TEST(PresetChipGeometry, ChipColoursByKindAndChoice) {
    for (bool dark : {true, false}) {
        const Theme& t = Theme::of(dark);
        // The first flag marks the Max chip, the second a chosen one. Max takes its outline from
        // wheat with the alpha scaled down; the tolerance of 0.01 covers the integer rounding of a
        // colour's alpha.
        const auto maxIdle = chipLook(true, false, dark, t);
        EXPECT_EQ(maxIdle.tint, t.wheat);
        EXPECT_EQ(maxIdle.fill, t.chipBg);
        EXPECT_NEAR(maxIdle.outline.alphaF(), t.wheat.alphaF() * (dark ? 0.6 : 0.7), 0.01);
        EXPECT_EQ(chipLook(true, true, dark, t).outline, maxIdle.outline)
            << "Max keeps its outline chosen or not";

        const auto chosen = chipLook(false, true, dark, t);
        EXPECT_EQ(chosen.tint, t.accent);
        EXPECT_EQ(chosen.fill, Theme::rgb(46, 155, 214, dark ? 0.18 : 0.16));
        EXPECT_NEAR(chosen.outline.alphaF(), 0.6, 0.01);
        EXPECT_EQ(chosen.outline.rgb(), t.accent.rgb());
        EXPECT_EQ(chipLook(false, false, dark, t).outline.alpha(), 0);
    }
}

TEST(ConstantSliderGeometry, FiveHundredPointTrackOverTwelveHundredToSixtyTwoHundred) {
    const FanGrid grid{30, 100, 6200, 1200};
    // Pointer positions pass through unlimited; the model clamps and rounds (its own tests).
    EXPECT_EQ(ConstantSliderGeometry::pointerFraction(250, 500), 0.5);
    EXPECT_EQ(ConstantSliderGeometry::pointerFraction(499.5, 500), 0.999);
    EXPECT_EQ(ConstantSliderGeometry::pointerFraction(-40, 500), -0.08);
    // A track with no width yet, or a broken pointer, hands nothing on.
    for (double width : {0.0, -3.0, notANumber, infinity}) {
        EXPECT_EQ(ConstantSliderGeometry::pointerFraction(10, width), std::nullopt) << width;
    }
    EXPECT_EQ(ConstantSliderGeometry::pointerFraction(notANumber, 500), std::nullopt);

    // Held 3,700: fill 250 wide, thumb's left edge at 247. At the minimum: the 28-point stub, thumb at −3.
    const double half = ConstantSliderGeometry::fraction(3700, grid);
    EXPECT_DOUBLE_EQ(ConstantSliderGeometry::fillWidth(half, 500), 250);
    EXPECT_DOUBLE_EQ(ConstantSliderGeometry::thumbX(half, 500), 247);
    const double low = ConstantSliderGeometry::fraction(1200, grid);
    EXPECT_DOUBLE_EQ(ConstantSliderGeometry::fillWidth(low, 500), 28);
    EXPECT_DOUBLE_EQ(ConstantSliderGeometry::thumbX(low, 500), -3);

    // Accessibility steps of 100 RPM, limited to the range.
    EXPECT_DOUBLE_EQ(ConstantSliderGeometry::steppedFraction(1260, -1, grid), 0);
    EXPECT_DOUBLE_EQ(ConstantSliderGeometry::steppedFraction(6140, +1, grid), 1);
    EXPECT_DOUBLE_EQ(ConstantSliderGeometry::steppedFraction(3600, +1, grid), 0.5);
}

TEST(ConstantSliderGeometry, FractionOfARangeIncludingEmptyAndBrokenOnes) {
    struct Case {
        double rpm;
        FanGrid grid;
        double expected;
    };
    const FanGrid normal{30, 100, 6200, 1200};
    const FanGrid empty{30, 100, 2000, 2000};
    // Over an empty range 100 / 0 is +infinity and -100 / 0 is -infinity, which clamp to 1 and 0.
    // NaN compares false with both limits and would slip through a plain clamp, so 0 / 0 and a NaN
    // speed have to be turned into 0.
    const Case cases[] = {
        {800, normal, 0},        // an automatic speed below the minimum: marker at the left edge
        {7000, normal, 1},       // above the maximum: the right edge
        {2000, empty, 0},        // 0/0 counts as 0
        {2100, empty, 1},        // a positive difference over an empty range gives 1
        {1900, empty, 0},        //
        {notANumber, normal, 0}, //
        {infinity, normal, 1},   //
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(ConstantSliderGeometry::fraction(c.rpm, c.grid), c.expected) << c.rpm;
    }
}

TEST(CurvePlotGeometry, AxisTopAndGridMarks) {
    // The top is at least 5000 and otherwise goes up to the next multiple of 200: 6200 = 31 * 200
    // stays, 6201 becomes 32 * 200 = 6400. NaN falls back to 5000.
    const std::pair<double, double> tops[] = {
        {4000, 5000}, {6200, 6200}, {6201, 6400}, {0, 5000}, {notANumber, 5000}};
    for (auto [rpmMax, top] : tops) {
        EXPECT_DOUBLE_EQ(CurvePlotGeometry::axisTopFor(rpmMax), top) << rpmMax;
    }
    EXPECT_EQ(CurvePlotGeometry::gridMarks(0), (std::vector<int>{1000, 2000, 3000, 4000, 5000}));
    // The argument is the lowest speed to mark, inclusive: 1200 drops the 1000 mark, 2000 keeps
    // its own.
    EXPECT_EQ(CurvePlotGeometry::gridMarks(1200), (std::vector<int>{2000, 3000, 4000, 5000}));
    EXPECT_EQ(CurvePlotGeometry::gridMarks(2000), (std::vector<int>{2000, 3000, 4000, 5000}));
    EXPECT_EQ(CurvePlotGeometry::gridMarks(notANumber), (std::vector<int>{1000, 2000, 3000, 4000, 5000}));
}

TEST(CurvePlotGeometry, CoordinatesAndDoubleClickTemperatures) {
    // The plotted area is 40 narrower than the plot, so one degree is 700 / 70 = 10 wide. A plot
    // 40 wide has no area left, hence no temperature. 0 RPM sits at 0.83 * 300 = 249, above the
    // bottom edge.
    const CurvePlotGeometry g({740, 300}, 6200); // area 700 wide
    EXPECT_DOUBLE_EQ(g.x(30), 0);
    EXPECT_DOUBLE_EQ(g.x(100), 700);
    EXPECT_DOUBLE_EQ(g.y(6200), 0);
    EXPECT_DOUBLE_EQ(g.y(0), 0.83 * 300);
    EXPECT_DOUBLE_EQ(*g.temperatureAt(0), 30);
    EXPECT_DOUBLE_EQ(*g.temperatureAt(700), 100);
    EXPECT_DOUBLE_EQ(*g.temperatureAt(3.5), 30.35) << "not rounded by the plot";
    EXPECT_EQ(CurvePlotGeometry({40, 300}, 6200).temperatureAt(10), std::nullopt) << "no area yet";
}

TEST(CurvePlotGeometry, NearestPointWithinThirtyTiesToTheLowerIndex) {
    const CurvePlotGeometry g({740, 300}, 6200);
    const std::vector<CurvePoint> points{{40, 2000}, {60, 3000}, {80, 5000}};
    // This dot lies at x = (60 - 30) * 10 = 300, its neighbours at 100 and 500, out of reach of
    // the probes. The limit of 30 is inclusive and measured straight: 18 and 24 give sqrt(324 +
    // 576) = 30.
    const QPointF p1 = g.at(points[1]);
    struct Case {
        QPointF location;
        std::optional<int> expected;
    };
    const Case cases[] = {
        {p1 + QPointF(30, 0), 1},            // exactly 30 away
        {p1 + QPointF(0, 31), std::nullopt}, // 31 away
        {p1 + QPointF(18, 24), 1},           // 30 on a diagonal
        {p1, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(g.nearestPoint(points, c.location), c.expected) << c.location.x() << "," << c.location.y();
    }
    EXPECT_EQ(g.nearestPoint({}, p1), std::nullopt);
    // Equally near two dots: the lower index.
    const std::vector<CurvePoint> twins{{50, 3000}, {52, 3000}};
    const QPointF middle = (g.at(twins[0]) + g.at(twins[1])) / 2;
    EXPECT_EQ(g.nearestPoint(twins, middle), 0);
}

TEST(CurvePlotGeometry, DragsMoveByStartPlusTranslationUnclamped) {
    const CurvePlotGeometry g({740, 300}, 6200);
    const CurvePoint start{50, 2000};
    // y grows downwards, so a negative translation raises the speed: 249 of 249 points adds the
    // full 6200 to 2000. Without width or height there is nothing to divide by, and the result is
    // nullopt.
    EXPECT_EQ(g.dragged(start, {700, 0}), CurvePoint(120, 2000)) << "the whole width adds 70 °C";
    EXPECT_EQ(g.dragged(start, {0, -0.83 * 300}), CurvePoint(50, 8200)) << "up by 0.83 H adds T";
    EXPECT_EQ(CurvePlotGeometry({40, 300}, 6200).dragged(start, {5, 5}), std::nullopt);
    EXPECT_EQ(CurvePlotGeometry({740, 0}, 6200).dragged(start, {5, 5}), std::nullopt);
}

TEST(CurvePlotGeometry, ArrowKeysNudge) {
    struct Case {
        int key;
        bool shift;
        std::optional<CurveNudge> expected;
    };
    // Shift multiplies both steps by five. The result is a difference to add to a point, and other
    // keys give nullopt, not a zero nudge.
    const Case cases[] = {
        {Qt::Key_Left, false, CurveNudge{-1, 0}}, {Qt::Key_Right, true, CurveNudge{5, 0}},
        {Qt::Key_Up, true, CurveNudge{0, 250}},   {Qt::Key_Down, false, CurveNudge{0, -50}},
        {Qt::Key_Space, false, std::nullopt},     {Qt::Key_A, true, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(curveNudge(c.key, c.shift), c.expected) << c.key;
    }
}

TEST(CurvePlotGeometry, CurvePathRunsFlatToBothEdgesAndClosesWhenFilled) {
    const std::vector<CurvePoint> points{{44, 1000}, {86, 4000}};
    const QSizeF area(700, 300);
    // The elements are the left edge, the two points and the right edge, with each edge at the
    // height of its nearest point. 44 degrees lands at 14 / 70 * 700 = 140, and 1000 RPM at (1 -
    // 1000 / 5000) * 249.
    const auto line = CurvePlotGeometry::curvePath(points, area, 0, 5000, false);
    ASSERT_EQ(line.elementCount(), 4);
    EXPECT_EQ(QPointF(line.elementAt(0)), QPointF(0, 0.8 * 0.83 * 300));
    EXPECT_EQ(QPointF(line.elementAt(1)), QPointF(140, 0.8 * 0.83 * 300));
    EXPECT_EQ(QPointF(line.elementAt(3)), QPointF(700, 0.2 * 0.83 * 300));
    const auto area2 = CurvePlotGeometry::curvePath(points, area, 0, 5000, true);
    // The fill goes down the right side and back along y = 270, under the 0 RPM line at 249. An
    // empty curve must give no path, not a bare strip.
    EXPECT_EQ(QPointF(area2.elementAt(4)), QPointF(700, 270));
    EXPECT_EQ(QPointF(area2.elementAt(5)), QPointF(0, 270));
    EXPECT_TRUE(CurvePlotGeometry::curvePath({}, area, 0, 5000, true).isEmpty());
}

TEST(CurveVector, PaddingArithmeticAndMorph) {
    const std::vector<CurvePoint> five{{30, 1000}, {45, 2000}, {60, 3000}, {75, 4000}, {90, 5000}};
    const std::vector<CurvePoint> three{{30, 1200}, {60, 2400}, {90, 3600}};
    // Six points of temperature and speed make 12 numbers, so curves with different point counts
    // can be blended number by number.
    const auto from = CurveVector::of(five);
    const auto to = CurveVector::of(three);
    ASSERT_EQ(from.values.size(), 12U);
    ASSERT_EQ(to.values.size(), 12U);
    // The three-point curve repeats its last point three times, during and after the morph.
    const auto end = to.points();
    ASSERT_EQ(end.size(), 6U);
    for (std::size_t i = 2; i < 6; ++i) {
        EXPECT_EQ(end[i], CurvePoint(90, 3600));
    }
    const auto middle = CurveVector::between(from, to, 0.5).points();
    // Halfway from (45, 2000) to (60, 2400). The padded sixth point goes from 5000 to 3600 and
    // passes 4300.
    EXPECT_EQ(middle[1], CurvePoint(52.5, 2200));
    EXPECT_EQ(middle[5], CurvePoint(90, 4300)) << "the fifth point and its copy both move to the last";
    EXPECT_EQ(CurveVector::between(from, to, 1), to);

    // Padding copies the last point, so an empty list stays empty; a list already longer than six
    // is not cut.
    EXPECT_TRUE(CurveVector::padded({}).empty());
    EXPECT_EQ(CurveVector::padded(std::vector<CurvePoint>(7, {40, 1})).size(), 7U);
    EXPECT_EQ(CurveVector::zero().values, std::vector<double>(12, 0.0));
    EXPECT_EQ(CurveVector::zero().magnitudeSquared(), 0);
    EXPECT_EQ((CurveVector{{3, 4}}.magnitudeSquared()), 25);
    // Sums and differences run over the shorter list; an odd trailing number is dropped.
    EXPECT_EQ((CurveVector{{1, 2, 3}} + CurveVector{{10, 20}}).values, (std::vector<double>{11, 22}));
    EXPECT_EQ((CurveVector{{1, 2, 3}} - CurveVector{{1}}).values, (std::vector<double>{0}));
    EXPECT_EQ((CurveVector{{1, 2, 3}}).points(), (std::vector<CurvePoint>{{1, 2}}));
}
