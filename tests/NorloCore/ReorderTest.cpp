/*
 * Checks Reorder::moving, which returns a list with one item shifted by a signed offset and
 * stopped at either end. An item that is not in the list leaves the order unchanged.
 */
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "NorloCore/Reorder.h"

using namespace norlo;

namespace {

using List = std::vector<std::string>;

TEST(ReorderTest, MovesStopAtTheEnds) {
    const List abcd = {"A", "B", "C", "D"};
    struct Case {
        std::string item;
        std::int64_t by;
        List result;
    } cases[] = {
        {"B", 1, {"A", "C", "B", "D"}},
        {"B", -1, {"B", "A", "C", "D"}},
        {"B", -5, {"B", "A", "C", "D"}},
        {"B", 10, {"A", "C", "D", "B"}},
        {"B", 0, abcd},
        {"D", 1, abcd},
        {"A", -1, abcd},
        {"D", -3, {"D", "A", "B", "C"}},
        {"X", 1, abcd},
        // Offsets at the integer limits must not overflow.
        {"C", std::numeric_limits<std::int64_t>::max(), {"A", "B", "D", "C"}},
        {"C", std::numeric_limits<std::int64_t>::min(), {"C", "A", "B", "D"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Reorder::moving(abcd, c.item, c.by), c.result) << c.item << " by " << c.by;
    }
}

TEST(ReorderTest, DuplicatesAndTinyLists) {
    // With duplicates the first match moves: the 1 at index 0 is taken out, leaving {2, 1, 3}, and
    // goes back in at index 2, giving {2, 1, 1, 3}. Moving the second 1 would have ended in {1, 2,
    // 3, 1}.
    EXPECT_EQ(Reorder::moving(std::vector<int>{1, 2, 1, 3}, 1, 2), (std::vector<int>{2, 1, 1, 3}));
    EXPECT_EQ(Reorder::moving(std::vector<int>{7}, 7, 5), std::vector<int>{7});
    EXPECT_EQ(Reorder::moving(std::vector<int>{}, 7, 1), std::vector<int>{});
}

} // namespace
