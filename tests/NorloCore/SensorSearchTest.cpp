/*
 * Checks how a long sensor list is shortened and searched. SensorDigest::core splits it into a few
 * hot sensors spread apart and the hidden rest, while SensorSearch::matches folds query and
 * candidates to plain lower case before looking for one in the other.
 */
#include <gtest/gtest.h>

#include "NorloCore/SensorSearch.h"

using namespace norlo;

namespace {

std::vector<double> shownOf(const std::vector<double>& temps,
                            std::size_t limit = SensorDigest::defaultLimit) {
    return SensorDigest::core<double>(temps, limit, SensorDigest::defaultSpread,
                                      [](const double& t) { return t; })
        .shown;
}

TEST(SensorDigestTest, PicksHotSensorsSpreadApart) {
    // Going down from the hottest, a value is shown if it lies at least 1.5 below the last one
    // shown: after 68, 66.6 is just 1.4 lower and is hidden, and 65 is shown.
    auto split = SensorDigest::core<double>({70, 69.9, 69.5, 68, 66.6, 65, 64, 60, 59, 50}, 6, 1.5,
                                            [](const double& t) { return t; });
    EXPECT_EQ(split.shown, (std::vector<double>{70, 68, 65, 60, 50}));
    EXPECT_EQ(split.hidden, (std::vector<double>{69.9, 69.5, 66.6, 64, 59}));

    EXPECT_EQ(shownOf({50, 70, 60, 40, 55}), (std::vector<double>{70, 60, 55, 50, 40}));
    EXPECT_EQ(shownOf({1, 2.5}, 1), (std::vector<double>{2.5, 1})); // exactly 1.5 apart
    // The coolest is shown in addition, whatever the spread: 2 is just 1 below 3. In the line
    // above it also goes past the limit of 1.
    EXPECT_EQ(shownOf({3, 2.5, 2}, 2), (std::vector<double>{3, 2}));
    EXPECT_TRUE(shownOf({}).empty());
}

TEST(SensorDigestTest, EqualTemperaturesKeepTheirOrderAndAddTheCoolest) {
    struct Item {
        int id;
        double temp;
    };
    std::vector<Item> items;
    for (int i = 0; i < 8; ++i) {
        items.push_back({i, 55});
    }
    auto split = SensorDigest::core<Item>(items, 6, 1.5, [](const Item& i) { return i.temp; });
    ASSERT_EQ(split.shown.size(), 2u);
    // Sorting has to be stable: the first of the equals counts as hottest and the last as coolest,
    // and the six between them stay hidden in order.
    EXPECT_EQ(split.shown[0].id, 0);
    EXPECT_EQ(split.shown[1].id, 7);
    ASSERT_EQ(split.hidden.size(), 6u);
    EXPECT_EQ(split.hidden.front().id, 1);
    EXPECT_EQ(split.hidden.back().id, 6);
}

TEST(SensorSearchTest, FoldsCaseAndAccents) {
    EXPECT_EQ(SensorSearch::fold("TÉMPÉRATURE"), "temperature");
    EXPECT_EQ(SensorSearch::fold("Gehäuse Öl ß"), "gehause ol ss");
    EXPECT_TRUE(SensorSearch::matches("Temperature", {"TÉMPÉRATURE"}));
    EXPECT_TRUE(SensorSearch::matches("tempé", {"x", "Core TEMPERATURE 3"}));
    EXPECT_TRUE(SensorSearch::matches("  cpu\t", {"CPU die"}));
    EXPECT_FALSE(SensorSearch::matches("gpu", {"CPU die", "TC0D"}));
}

TEST(SensorSearchTest, EmptyQueriesAndCandidates) {
    // A query that is empty after trimming blanks and tabs matches everything, even an empty
    // candidate list, so a cleared search field hides nothing.
    EXPECT_TRUE(SensorSearch::matches("", {}));
    EXPECT_TRUE(SensorSearch::matches(" \t ", {"anything"}));
    EXPECT_FALSE(SensorSearch::matches("a", {"", ""}));
    EXPECT_FALSE(SensorSearch::matches("\ncpu", {"CPU die"})); // line breaks are not trimmed
}

} // namespace
