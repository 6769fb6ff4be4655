#include <cmath>

#include <QColor>

#include <gtest/gtest.h>

#include "Norlo/GUI/Xray/ChinXrayGeometry.h"

using namespace norlo;
using ChinG = ChinXrayGeometry;

namespace {
const QRectF boardRect(152, 134, 527, 113);
const QRectF rightLowerRect(679, 134, 183, 113);
} // namespace

TEST(ChinXrayGeometryTest, PlatesPerFanCount) {
    // Two fans: both plates capped.
    const auto two = ChassisLayout::imacChin(2);
    auto left = ChinG::leftCapSeat(two), right = ChinG::rightCapSeat(two);
    ASSERT_TRUE(left && right);
    EXPECT_EQ(left->center.x, 218);
    EXPECT_EQ(right->center.x, 800);
    auto main = ChinG::platePath(boardRect, left, false);
    EXPECT_NEAR(main.spanStart, 244.6, 0.05);
    EXPECT_EQ(main.spanEnd, 679);
    auto side = ChinG::platePath(rightLowerRect, right, true);
    EXPECT_EQ(side.spanStart, 679);
    EXPECT_NEAR(side.spanEnd, 773.4, 0.05);
    // The right cap reaches exactly the plate rectangle's right edge; the left cap reaches past the
    // board's left end around the fan (218 - 62).
    EXPECT_NEAR(side.path.boundingRect().right(), 862, 1e-6);
    EXPECT_NEAR(main.path.boundingRect().left(), 156, 1e-6);
    // The plate encloses its fan; the round cap bulges past the plate's long edges (190 ± 62).
    EXPECT_TRUE(main.path.contains(QPointF(218, 190)));
    EXPECT_TRUE(side.path.contains(QPointF(800, 190)));
    EXPECT_NEAR(main.path.boundingRect().top(), 128, 1e-6);
    EXPECT_NEAR(main.path.boundingRect().bottom(), 252, 1e-6);
    EXPECT_FALSE(main.path.contains(QPointF(400, 130))); // away from the cap the plate keeps its edge

    // One fan (at 800): only the right plate has a cap.
    const auto one = ChassisLayout::imacChin(1);
    EXPECT_FALSE(ChinG::leftCapSeat(one));
    ASSERT_TRUE(ChinG::rightCapSeat(one));
    auto plainMain = ChinG::platePath(boardRect, std::nullopt, false);
    EXPECT_EQ(plainMain.spanStart, 152);
    EXPECT_EQ(plainMain.spanEnd, 679);
    EXPECT_EQ(plainMain.path.boundingRect(), boardRect);

    // No fans: both plain.
    const auto none = ChassisLayout::imacChin(0);
    EXPECT_FALSE(ChinG::leftCapSeat(none) || ChinG::rightCapSeat(none));
}

// A cap circle that misses an edge of the plate has no crossing to join: the plain plate, never a NaN.
TEST(ChinXrayGeometryTest, CapThatCannotJoinFallsBackToThePlainPlate) {
    struct Case {
        double cy, radius;
    } cases[] = {{190, 20}, {100, 52}, {300, 52}, {190, 0}, {NAN, 52}};
    for (const auto& c : cases) {
        ChassisLayout::Seat seat;
        seat.center = {800, c.cy};
        seat.radius = c.radius;
        for (bool trailing : {true, false}) {
            auto plate = ChinG::platePath(rightLowerRect, seat, trailing);
            EXPECT_EQ(plate.spanStart, rightLowerRect.left()) << c.cy << " " << c.radius;
            EXPECT_EQ(plate.spanEnd, rightLowerRect.right());
            EXPECT_EQ(plate.path.boundingRect(), rightLowerRect);
        }
    }
}

TEST(ChinXrayGeometryTest, LanesRunFromEachSeatToItsSideOfTheVent) {
    const auto two = ChassisLayout::imacChin(2);
    struct Case {
        int seat;
        std::vector<double> a0;
        double exitX, viaX;
    } cases[] = {
        {0, {120, 133, 146, 159, 172}, 484, 388},
        {1, {60, 47, 34, 21, 8}, 516, 630},
    };
    for (const auto& c : cases) {
        auto lanes = ChinG::lanes(two, c.seat);
        ASSERT_EQ(lanes.size(), 5u);
        for (std::size_t i = 0; i < 5; ++i) {
            EXPECT_DOUBLE_EQ(lanes[i].a0, c.a0[i]) << c.seat << " " << i;
            EXPECT_DOUBLE_EQ(lanes[i].exit.x(), c.exitX);
            EXPECT_DOUBLE_EQ(lanes[i].via.x(), c.viaX);
            EXPECT_DOUBLE_EQ(lanes[i].entry.y(), 286);
            EXPECT_DOUBLE_EQ(lanes[i].exit.y(), 116 + 3 * (double(i) - 2));
            EXPECT_DOUBLE_EQ(lanes[i].sweep, 400 - 15 * double(i));
        }
        EXPECT_DOUBLE_EQ(lanes[1].entry.x() - lanes[0].entry.x(), 21);
    }
    EXPECT_TRUE(ChinG::lanes(two, -1).empty());
    EXPECT_TRUE(ChinG::lanes(two, 2).empty());
    EXPECT_TRUE(ChinG::lanes(ChassisLayout::imacChin(0), 0).empty());
    ChassisLayout ventless = two;
    ventless.vent.reset();
    EXPECT_TRUE(ChinG::lanes(ventless, 0).empty());
}

TEST(ChinXrayGeometryTest, InkAndGlow) {
    EXPECT_EQ(ChinG::partInk(70), QColor(8, 34, 46));
    EXPECT_EQ(ChinG::partInk(70.1), QColor(27, 18, 6));
    EXPECT_NEAR(ChinG::glow(45, 0.36, 0.3), 0.30, 1e-9);
    EXPECT_NEAR(ChinG::glow(90, 0.36, 0.3), 0.66, 1e-9);
    EXPECT_NEAR(ChinG::glow(34.6 + 10.4, 0.3, 0.26), 0.26, 1e-9);
    EXPECT_NEAR(ChinG::glow(200, 0.3, 0.26), 0.56, 1e-9);
    EXPECT_NEAR(ChinG::glow(NAN, 0.3, 0.26), 0.26, 1e-9);
}

TEST(ChinXrayGeometryTest, RepeatedMarks) {
    // Six grille lines per speaker, thirteen vent slots, eleven intake slots per seat, nineteen fins,
    // five holes in the power supply.
    struct Case {
        std::vector<double> marks;
        std::size_t count;
        double first, last;
    } cases[] = {
        {ChinG::grilleLines(ChinG::speakerRects[0]), 6, 154, 229},
        {ChinG::ventSlots({500, 116}), 13, 434, 566},
        {ChinG::intakeSlots(218), 11, 166, 266},
        {ChinG::fins(), 19, 556, 718},
        {ChinG::supplyHoles(), 5, 478, 522},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(c.marks.size(), c.count);
        EXPECT_DOUBLE_EQ(c.marks.front(), c.first);
        EXPECT_DOUBLE_EQ(c.marks.back(), c.last);
    }
}
