#include <gtest/gtest.h>

#include "Norlo/GUI/Settings/StatChoices.h"
#include "support/LanguageGuard.h"

using namespace norlo;

namespace {
using S = NotchStat;

std::vector<std::string> labels(const std::vector<StatLabel>& pairs) {
    std::vector<std::string> out;
    for (const auto& p : pairs) {
        out.push_back(p.label);
    }
    return out;
}
} // namespace

TEST(StatChoicesTest, PairsAndChipLabelsPerFanCount) {
    test::LanguageGuard english("en");
    struct Case {
        int fans;
        std::vector<std::string> labels;
        std::string fan0Chip, fan1Chip;
    } cases[] = {
        {0, {"Icon", "Thermal rail", "Temperature"}, "Fan", "Fan"},
        {1, {"Icon", "Thermal rail", "Temperature", "Fan"}, "Fan", "Fan"},
        {2, {"Icon", "Thermal rail", "Temperature", "Left fan", "Right fan"}, "Left", "Right"},
        {3, {"Icon", "Thermal rail", "Temperature", "Fan 1", "Fan 2"}, "Fan 1", "Fan 2"},
        {6, {"Icon", "Thermal rail", "Temperature", "Fan 1", "Fan 2"}, "Fan 1", "Fan 2"},
    };
    for (const auto& c : cases) {
        auto pairs = StatChoices::statLabels(c.fans);
        EXPECT_EQ(labels(pairs), c.labels) << c.fans << " fans";
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            EXPECT_EQ(pairs[i].stat, NotchStats::allCases[i]);
        }
        EXPECT_EQ(StatChoices::shortLabel(S::fan0, c.fans), c.fan0Chip) << c.fans;
        EXPECT_EQ(StatChoices::shortLabel(S::fan1, c.fans), c.fan1Chip) << c.fans;
    }
    EXPECT_EQ(StatChoices::shortLabel(S::icon, 2), "Logo");
    EXPECT_EQ(StatChoices::shortLabel(S::rail, 2), "Rail");
    EXPECT_EQ(StatChoices::shortLabel(S::temperature, 2), "Temp");
}

TEST(StatChoicesTest, VisibleOrderFollowsTheUserThenCaseOrder) {
    struct Case {
        std::vector<S> order;
        std::set<S> shown;
        std::vector<S> visible;
    } cases[] = {
        {{S::temperature, S::icon}, {S::icon, S::temperature}, {S::temperature, S::icon}},
        // Switched on but never ordered: after the ordered ones, in case order.
        {{S::temperature}, {S::fan1, S::icon, S::temperature}, {S::temperature, S::icon, S::fan1}},
        // Switched off but ordered: left out.
        {{S::fan0, S::rail, S::icon}, {S::icon}, {S::icon}},
        {{S::icon, S::icon, S::rail}, {S::icon, S::rail}, {S::icon, S::rail}},
        {{}, {}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StatChoices::visibleOrder(c.order, c.shown), c.visible);
    }
}

TEST(StatChoicesTest, SwitchingOffAndOnRestoresThePlace) {
    std::vector<S> order{S::temperature, S::rail, S::icon, S::fan0, S::fan1};
    std::set<S> shown{S::temperature, S::rail, S::icon};
    // Switching rail off leaves the stored order alone, so switching it on again restores its place.
    shown.erase(S::rail);
    EXPECT_EQ(StatChoices::visibleOrder(order, shown), (std::vector<S>{S::temperature, S::icon}));
    shown.insert(S::rail);
    EXPECT_EQ(StatChoices::visibleOrder(order, shown), (std::vector<S>{S::temperature, S::rail, S::icon}));
    // A move made while rail is off puts it behind every visible stat.
    shown.erase(S::rail);
    order = StatChoices::movedOrder(order, shown, S::icon, -1);
    EXPECT_EQ(order, (std::vector<S>{S::icon, S::temperature, S::rail, S::fan0, S::fan1}));
    shown.insert(S::rail);
    EXPECT_EQ(StatChoices::visibleOrder(order, shown), (std::vector<S>{S::icon, S::temperature, S::rail}));
}

TEST(StatChoicesTest, MovesWriteTheVisibleOrderThenTheHiddenOnes) {
    const std::vector<S> order{S::fan1, S::icon, S::rail, S::temperature, S::fan0};
    const std::set<S> shown{S::icon, S::temperature, S::fan0};
    struct Case {
        S stat;
        int by;
        std::vector<S> result;
    } cases[] = {
        // The second of three visible chips moved left becomes first; fan1 and rail keep their order.
        {S::temperature, -1, {S::temperature, S::icon, S::fan0, S::fan1, S::rail}},
        {S::temperature, +1, {S::icon, S::fan0, S::temperature, S::fan1, S::rail}},
        // Clamped at the ends: the visible order stays, the stored one is still rewritten.
        {S::icon, -1, {S::icon, S::temperature, S::fan0, S::fan1, S::rail}},
        {S::fan0, +1, {S::icon, S::temperature, S::fan0, S::fan1, S::rail}},
        // A stat that is not visible does not move.
        {S::rail, -1, {S::icon, S::temperature, S::fan0, S::fan1, S::rail}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StatChoices::movedOrder(order, shown, c.stat, c.by), c.result) << toString(c.stat) << c.by;
    }
    // A switched-on stat missing from the stored order is written into it.
    EXPECT_EQ(StatChoices::movedOrder({S::icon}, {S::icon, S::rail}, S::rail, -1),
              (std::vector<S>{S::rail, S::icon}));
}

TEST(StatChoicesTest, ShoulderPositions) {
    const std::map<S, NotchSide> assignment{
        {S::icon, NotchSide::left}, {S::rail, NotchSide::right}, {S::temperature, NotchSide::off}};
    EXPECT_EQ(StatChoices::shoulderPosition(assignment, S::icon), 0);
    EXPECT_EQ(StatChoices::shoulderPosition(assignment, S::temperature), 1);
    EXPECT_EQ(StatChoices::shoulderPosition(assignment, S::rail), 2);
    EXPECT_EQ(StatChoices::shoulderPosition(assignment, S::fan0), 1); // no entry: off
    EXPECT_EQ(StatChoices::shoulderSide(0), NotchSide::left);
    EXPECT_EQ(StatChoices::shoulderSide(1), NotchSide::off);
    EXPECT_EQ(StatChoices::shoulderSide(2), NotchSide::right);
    EXPECT_EQ(StatChoices::shoulderSide(7), NotchSide::right);
}
