#include <cmath>

#include <gtest/gtest.h>

#include "Norlo/GUI/Xray/StudioSectionXray.h"
#include "Norlo/GUI/Xray/StudioSectionXrayGeometry.h"

using namespace norlo;
using StudioG = StudioSectionXrayGeometry;

TEST(StudioSectionXrayGeometryTest, OneTwoSeatLayoutForAnyFanCount) {
    const auto& r = StudioSectionXray::shared();
    for (int fans : {0, 1, 2, 3, -4}) {
        const ChassisLayout layout = r.layout(fans);
        EXPECT_EQ(layout, ChassisLayout::studioSection()) << fans;
        ASSERT_EQ(layout.seats.size(), 2u);
    }
    // The nearer rotor (seat 0) is drawn after the other.
    EXPECT_EQ(r.layout(1).seatsBackToFront(), (std::vector<int>{1, 0}));
}

TEST(StudioSectionXrayGeometryTest, LanesRiseFromTheBaseThroughTheRotorToTheRightEdge) {
    struct Case {
        int seat;
        const std::array<StudioG::Lane, 5>& table;
    } cases[] = {{0, StudioG::nearLanes()},
                 {1, StudioG::farLanes()},
                 {2, StudioG::farLanes()},
                 {-1, StudioG::farLanes()}};
    const auto& r = StudioSectionXray::shared();
    const ChassisLayout layout = r.layout(2);
    for (const auto& c : cases) {
        const auto lanes = r.lanes(layout, c.seat);
        ASSERT_EQ(lanes.size(), 5u) << c.seat;
        for (std::size_t i = 0; i < 5; ++i) {
            const StudioG::Lane& row = c.table[i];
            const auto& e = lanes[i].elements;
            ASSERT_EQ(e.size(), 5u);
            EXPECT_EQ(e[0].points[0], QPointF(row.entryX, 450)) << c.seat << " " << i;
            EXPECT_EQ(e[1].points[2], QPointF(row.entryX + 6, 330));
            EXPECT_EQ(e[2].points[2], QPointF(row.intoX, row.wheelY));
            EXPECT_EQ(e[3].points[2], QPointF(row.rimX, row.wheelY));
            EXPECT_EQ(e[4].points[2], QPointF(1000, row.outY));
            // Through the heat sink: the last control stands on its right side at the exit height.
            EXPECT_EQ(e[4].points[1], QPointF(886, row.outY));
        }
    }
    // The tables themselves: the first near lane and the last far lane.
    EXPECT_EQ(r.lanes(layout, 0)[0].elements[2].points[2], QPointF(214, 236));
    EXPECT_EQ(r.lanes(layout, 1)[4].elements[4].points[2], QPointF(1000, 66));
}

TEST(StudioSectionXrayGeometryTest, FadesAtTheRearAndAlongTheIntake) {
    const auto& r = StudioSectionXray::shared();
    const ChassisLayout layout = r.layout(2);
    const auto fades = r.fades(layout);
    ASSERT_EQ(fades.size(), 2u);
    EXPECT_EQ(fades[0].rect, QRectF(904, 0, 96, 480));
    EXPECT_EQ(fades[0].from, QPointF(986, 0));
    EXPECT_EQ(fades[0].to, QPointF(904, 0));
    // The intake span 90…360 widened by 46 each side.
    EXPECT_EQ(fades[1].rect, QRectF(44, 412, 362, 68));
    EXPECT_EQ(fades[1].from, QPointF(0, 472));
    EXPECT_EQ(fades[1].to, QPointF(0, 412));
}

TEST(StudioSectionXrayGeometryTest, BaseRingAndRepeatedMarks) {
    const ChassisLayout& layout = ChassisLayout::studioSection();
    EXPECT_EQ(StudioG::chevrons(layout), (std::vector<double>{136, 258}));
    // Without an intake span the ring spans the whole width, and "intake" is centred at 500.
    ChassisLayout open = layout;
    open.intakeSpan.reset();
    EXPECT_EQ(StudioG::baseSpan(open), (ChassisLayout::Span{0, 1000}));
    EXPECT_EQ(StudioG::chevrons(open), (std::vector<double>{46, 168, 290, 412, 534, 656, 778, 900}));
}

TEST(StudioSectionXrayGeometryTest, RearWallPerforationsAndSinkFins) {
    // 21 rows of dots, alternately 4 and 3, the odd rows set in by 7.
    const auto dots = StudioG::perforations();
    ASSERT_EQ(dots.size(), 11u * 4 + 10u * 3);
    EXPECT_EQ(dots.front(), QRectF(910, 53, 5, 5));
    EXPECT_EQ(dots[4], QRectF(917, 66, 5, 5));
    EXPECT_EQ(dots.back().y(), 53 + 20 * 13);
    const auto fins = StudioG::fins();
    ASSERT_EQ(fins.size(), 22u);
    EXPECT_EQ(fins.front(), 708);
    EXPECT_EQ(fins.back(), 876);
}

TEST(StudioSectionXrayGeometryTest, GlowsAndEstimatedTemperatures) {
    struct Case {
        double soc, sink, die;
    } cases[] = {
        {20, 0.26, 0.30},
        {33.8, 0.26, 0.30},                  // sink exactly 45
        {45, 0.26 + 0.32 * 11.2 / 45, 0.30}, // die exactly 45
        {60, 0.26 + 0.32 * 26.2 / 45, 0.30 + 0.36 * 15 / 45},
        {78.8, 0.58, 0.30 + 0.36 * 33.8 / 45}, // sink reaches 90
        {90, 0.58, 0.66},
        {130, 0.58, 0.66},
        {std::nan(""), 0.26, 0.30},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(StudioG::sinkGlow(StudioG::sinkTemperature(c.soc)), c.sink, 1e-9) << c.soc;
        EXPECT_NEAR(StudioG::dieGlow(c.soc), c.die, 1e-9) << c.soc;
    }
    // At 0 W the memory is 43 °C and the SSD 33 °C.
    EXPECT_DOUBLE_EQ(StudioG::memoryTemperature(0), 43);
    EXPECT_DOUBLE_EQ(StudioG::ssdTemperature(0), 33);
    EXPECT_NEAR(StudioG::memoryTemperature(18), 50.2, 1e-9);
    EXPECT_DOUBLE_EQ(StudioG::rearTemperature(62), 70);
}
