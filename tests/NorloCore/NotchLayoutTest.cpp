/*
 * Checks which stats appear on each side of the notch and in what order, how their names convert
 * to and from text, and when the collapsed band and the motion are shown. Each rule is a plain
 * function of its arguments, so the tests are tables of inputs and results with no setup.
 */
#include <gtest/gtest.h>

#include "NorloCore/NotchLayout.h"
#include "NorloCore/PanelPlacementRules.h"

using namespace norlo;

namespace {

using enum NotchStat;
using Side = NotchSide;

// The order is icon, rail, temperature, fan0, fan1 on either side. A stat set to off, or missing
// from the map, is placed on neither. Being a map, sides is sorted by key, so the order written in
// a case has no effect.
TEST(NotchLayoutTest, ShouldersKeepTheFixedOrder) {
    struct Case {
        std::map<NotchStat, NotchSide> sides;
        std::vector<NotchStat> left, right;
    } cases[] = {
        {{}, {}, {}},
        {{{fan1, Side::left}, {icon, Side::left}, {temperature, Side::right}}, {icon, fan1}, {temperature}},
        {{{icon, Side::off},
          {rail, Side::off},
          {temperature, Side::off},
          {fan0, Side::off},
          {fan1, Side::off}},
         {},
         {}},
        {{{fan0, Side::right}, {rail, Side::right}, {icon, Side::left}, {fan1, Side::off}},
         {icon},
         {rail, fan0}},
        {{{fan1, Side::right},
          {fan0, Side::right},
          {temperature, Side::right},
          {rail, Side::right},
          {icon, Side::right}},
         {},
         {icon, rail, temperature, fan0, fan1}},
    };
    for (const auto& c : cases) {
        auto got = NotchLayout::ordered(c.sides);
        EXPECT_EQ(got.left, c.left);
        EXPECT_EQ(got.right, c.right);
    }
}

// Names must survive a round trip and match by exact case.
TEST(NotchLayoutTest, RawValues) {
    for (NotchStat s : NotchStats::allCases) {
        EXPECT_EQ(parseNotchStat(toString(s)), s);
    }
    EXPECT_EQ(parseNotchStat("fan0"), fan0);
    EXPECT_EQ(parseNotchStat("Icon"), std::nullopt);
    EXPECT_EQ(parseNotchStat("fan2"), std::nullopt);
    EXPECT_EQ(parseNotchSide("left"), Side::left);
    EXPECT_EQ(parseNotchSide("off"), Side::off);
    EXPECT_EQ(parseNotchSide("Right"), std::nullopt);
    EXPECT_EQ(toString(Side::right), "right");
}

// Either flag is enough for the band. Motion needs its first flag, and an unknown screen state
// (nullopt) counts as on screen.
TEST(NotchLayoutTest, BandAndMotionPresence) {
    EXPECT_FALSE(BandPresence::showsCollapsedBand(false, false));
    EXPECT_TRUE(BandPresence::showsCollapsedBand(true, false));
    EXPECT_TRUE(BandPresence::showsCollapsedBand(false, true));
    EXPECT_TRUE(BandPresence::showsCollapsedBand(true, true));

    for (std::optional<bool> onScreen :
         {std::optional<bool>(), std::optional<bool>(true), std::optional<bool>(false)}) {
        EXPECT_FALSE(MotionPresence::runs(false, onScreen));
    }
    EXPECT_TRUE(MotionPresence::runs(true, std::nullopt));
    EXPECT_TRUE(MotionPresence::runs(true, true));
    EXPECT_FALSE(MotionPresence::runs(true, false));
}

} // namespace
