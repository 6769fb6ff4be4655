/*
 * Checks the small desktop's geometry as bare coordinates: the rotor box, the air lanes, the marks
 * along the bottom edge, the shading line and the temperature glows. Everything starts from the
 * shared miniSection layout; tests that need another shape copy it and remove a part, which
 * exercises the fallbacks for a missing exhaust span or seat.
 */
#include <cmath>

#include <QLineF>

#include <gtest/gtest.h>

#include "Norlo/GUI/Xray/MiniSectionXrayGeometry.h"

using namespace norlo;
using MiniG = MiniSectionXrayGeometry;

namespace {

std::vector<QPainterPath> painterPaths(const std::vector<XrayPath>& lanes) {
    std::vector<QPainterPath> out;
    for (const auto& lane : lanes) {
        out.push_back(lane.toPainterPath());
    }
    return out;
}

} // namespace

TEST(MiniSectionXrayGeometryTest, RotorBoxAndLanes) {
    const ChassisLayout& layout = ChassisLayout::miniSection();
    const QRectF box = MiniG::rotorBox(layout.seats.at(0));
    EXPECT_NEAR(box.x(), 291, 1e-9);
    EXPECT_NEAR(box.y(), 218.9, 0.05);
    EXPECT_NEAR(box.width(), 552, 1e-9);
    EXPECT_NEAR(box.height(), 106.2, 0.05);

    // The layout has the single seat 0; an index on either side of it yields an empty list.
    for (int seat : {-1, 1, 7}) {
        EXPECT_TRUE(MiniG::lanes(layout, seat).empty()) << seat;
    }
    const auto lanes = painterPaths(MiniG::lanes(layout, 0));
    ASSERT_EQ(lanes.size(), 6u);
    // Every lane starts and ends below the case; the overhead lanes (first) rise to their decks at 86
    // and 99 and leave through the exhaust span at 0.96 and 0.90 of it.
    for (const auto& lane : lanes) {
        EXPECT_DOUBLE_EQ(lane.elementAt(0).y, 408);
        EXPECT_DOUBLE_EQ(lane.currentPosition().y(), 408);
    }
    EXPECT_EQ(lanes[0].elementAt(0), QPointF(118, 408));
    EXPECT_NEAR(lanes[0].currentPosition().x(), 800 + 156 * 0.96, 1e-9);
    EXPECT_NEAR(lanes[1].currentPosition().x(), 800 + 156 * 0.90, 1e-9);
    EXPECT_NEAR(lanes[0].boundingRect().top(), 80, 1.0);
    // The rotor lanes cross the blower's right edge at their heights.
    const double crossings[] = {0.34, 0.55, 0.70, 0.86};
    for (std::size_t i = 0; i < 4; ++i) {
        // The two overhead lanes come first, so the rotor lanes start at index 2.
        const QPainterPath& lane = lanes[2 + i];
        bool crosses = false;
        const QPointF at(box.right(), box.top() + crossings[i] * box.height());
        for (int e = 0; e < lane.elementCount(); ++e) {
            // The crossing must be an element of the path, not merely a spot the curve passes. For
            // the first lane that is x 843 and y 218.9 + 0.34 * 106.2, about 255.
            crosses = crosses || QLineF(lane.elementAt(e), at).length() < 1e-6;
        }
        EXPECT_TRUE(crosses) << i;
    }
}

TEST(MiniSectionXrayGeometryTest, BaseMarksAndSpans) {
    const ChassisLayout& layout = ChassisLayout::miniSection();
    EXPECT_EQ(MiniG::intakeChevrons(layout), (std::vector<double>{140, 222, 304, 386, 468, 550}));
    EXPECT_EQ(MiniG::exhaustArrows(layout), (std::vector<double>{826, 870, 914}));
    // Without an exhaust span the whole bottom edge breathes.
    ChassisLayout open = layout;
    open.exhaustSpan.reset();
    EXPECT_EQ(MiniG::exhaustArrows(open).front(), 26);
    // The span is then the full width of 1000, and 0.96 of it is 960.
    EXPECT_NEAR(MiniG::lanes(open, 0)[0].toPainterPath().currentPosition().x(), 960, 1e-9);
    // Without seats the shading ends past the canvas centre.
    ChassisLayout empty = layout;
    empty.seats.clear();
    EXPECT_EQ(MiniG::shadingLine(empty).second, QPointF(empty.width / 2 + 60, empty.height / 2 + 24));
}

TEST(MiniSectionXrayGeometryTest, GlowsAndDerivedTemperatures) {
    struct Case {
        double t, die, radiator;
    } cases[] = {
        {20, 0.30, 0.26},
        {34, 0.30, 0.26},
        {45, 0.30, 0.26 + 0.3 * 11 / 45},
        {79, 0.30 + 0.38 * 34 / 45, 0.56},
        {90, 0.68, 0.56},
        {150, 0.68, 0.56},
    };
    // The radiator's ramp starts 11 degrees earlier, at 34 instead of 45, and both take 45 degrees
    // to complete. At 45 the die is still at its floor while the radiator has risen to 0.26 + 0.3
    // * 11 / 45, about 0.333.
    for (const auto& c : cases) {
        EXPECT_NEAR(MiniG::dieGlow(c.t), c.die, 1e-9) << c.t;
        EXPECT_NEAR(MiniG::radiatorGlow(c.t), c.radiator, 1e-9) << c.t;
    }
    EXPECT_NEAR(MiniG::memoryTemperature(18), 50.2, 1e-9);
    EXPECT_NEAR(MiniG::ssdTemperature(18), 38.4, 1e-9);
}
