/*
 * Pins the rules for the list of stored custom charts: what a new draft starts with, when a save
 * replaces, appends or is refused, and what a deletion takes out. The functions work on plain
 * vectors and return their result, so no settings file or widget is needed here.
 */
#include <gtest/gtest.h>

#include "Norlo/GUI/History/ChartList.h"

using namespace norlo;

namespace {

CustomChart stored(std::int64_t palette, std::string name = "") {
    return CustomChart(Uuid::random(), std::move(name), {"TC0P"}, ChartReading::average, palette);
}

TEST(ChartListTest, NewDraftTakesTheLowestFreePaletteSlot) {
    // Slots 0, 1 and 3 of the 6 are taken, so the gap at 2 is filled before the unused 4 and 5.
    const CustomChart draft = ChartList::newDraft({stored(0), stored(1), stored(3)}, 6);
    EXPECT_EQ(draft.paletteIndex, 2);
    EXPECT_TRUE(draft.name.empty());
    EXPECT_TRUE(draft.keys.empty());
    EXPECT_EQ(draft.reading, ChartReading::average);
    EXPECT_NE(draft.id, ChartList::newDraft({}, 6).id);
}

TEST(ChartListTest, SavingReplacesInPlaceAppendsOrRefusesASeventh) {
    std::vector<CustomChart> charts = {stored(0, "a"), stored(1, "b"), stored(2, "c")};
    // The copy keeps the id of charts[1], which makes the save an edit and not an addition.
    CustomChart edited = charts[1];
    edited.name = "renamed";
    auto result = ChartList::saved(charts, edited);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ((*result)[1].name, "renamed");
    EXPECT_EQ(result->size(), 3u);

    const CustomChart fresh = stored(3, "d");
    result = ChartList::saved(charts, fresh);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->back(), fresh);

    while (charts.size() < CustomChart::maxCharts) {
        charts.push_back(stored(0));
    }
    EXPECT_FALSE(ChartList::canSave(charts, fresh));
    EXPECT_FALSE(ChartList::saved(charts, fresh).has_value());
    // An existing chart still saves when six are stored.
    EXPECT_TRUE(ChartList::canSave(charts, charts[5]));
    EXPECT_TRUE(ChartList::saved(charts, charts[5]).has_value());
}

TEST(ChartListTest, DeletingRemovesEveryChartOfThatId) {
    const CustomChart a = stored(0);
    const CustomChart b = stored(1);
    // Both copies of a go, not just the first match; an id that is absent leaves the list as it
    // was.
    EXPECT_EQ(ChartList::deleted({a, b, a}, a.id), (std::vector<CustomChart>{b}));
    EXPECT_EQ(ChartList::deleted({b}, a.id), (std::vector<CustomChart>{b}));
}

} // namespace
