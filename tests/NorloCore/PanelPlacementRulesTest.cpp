#include <gtest/gtest.h>

#include "NorloCore/PanelPlacementRules.h"

using namespace norlo;

namespace {

using Anchor = PanelPlacementRules::Anchor;
using ID = std::optional<PanelPlacementRules::DisplayID>;

TEST(PanelPlacementRulesTest, Anchor) {
    struct Case {
        bool notch, band, prefersIcon;
        Anchor anchor;
    } cases[] = {
        // A screen without a notch (every Linux screen): always under the icon.
        {false, false, false, Anchor::icon},
        {false, true, false, Anchor::icon},
        {false, false, true, Anchor::icon},
        {false, true, true, Anchor::icon},
        // A notched screen.
        {true, true, true, Anchor::band},
        {true, true, false, Anchor::band},
        {true, false, true, Anchor::icon},
        {true, false, false, Anchor::notch},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PanelPlacementRules::anchor(c.notch, c.band, c.prefersIcon), c.anchor)
            << c.notch << c.band << c.prefersIcon;
    }
    EXPECT_EQ(parsePanelAnchor(toString(Anchor::notch)), Anchor::notch);
    EXPECT_EQ(parsePanelAnchor("Icon"), std::nullopt);
}

TEST(PanelPlacementRulesTest, Display) {
    struct Case {
        ID invoked;
        std::vector<PanelPlacementRules::DisplayID> attached;
        ID focused, notched, expected;
    } cases[] = {
        {3, {1, 2}, 2, 1, 2},    // the invoking display is gone, the focused one is attached
        {2, {1, 2}, 1, 1, 2},    // the invoking display wins
        {{}, {5, 7}, {}, 7, 7},  // the notched one
        {{}, {5, 7}, {}, {}, 5}, // else the first
        {{}, {5, 7}, {}, 9, 5},  // a notched display that is not attached
        {9, {5, 7}, 8, {}, 5},   // nothing named is attached
        {3, {}, 3, 3, {}},       // nothing attached
        {{}, {}, {}, {}, {}},    {0, {0}, {}, {}, 0}, // display number 0 is a number like any other
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PanelPlacementRules::display(c.invoked, c.attached, c.focused, c.notched), c.expected);
    }
}

TEST(PanelPlacementRulesTest, MenuBarTinting) {
    using enum NotchStat;
    struct Case {
        std::vector<NotchStat> stats;
        bool colorfulIcon, colorfulRail, templated;
    } cases[] = {
        {{}, true, false, false}, // the empty list counts as the icon alone
        {{}, false, false, true},
        {{}, false, true, true},
        {{temperature, fan0}, true, true, true},
        {{temperature, fan0}, false, false, true},
        {{rail}, false, true, false},
        {{rail}, true, false, true},
        {{icon, rail}, false, true, false},
        {{icon, temperature}, true, false, false},
        {{icon, temperature}, false, true, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MenuBarTinting::usesTemplate(c.stats, c.colorfulIcon, c.colorfulRail), c.templated)
            << c.stats.size() << c.colorfulIcon << c.colorfulRail;
    }
}

} // namespace
