/*
 * Checks the wording RelativeDate::describe gives a past moment, in English and in German.
 */
#include "NorloCore/RelativeDate.h"

#include <gtest/gtest.h>

namespace norlo {

TEST(RelativeDate, SpellsOutUnitsAndNamesMoments) {
    struct Case {
        double secondsAgo;
        const char* english;
    };
    const Case cases[] = {
        {120, "2 minutes ago"}, {150, "2 minutes ago"}, {1, "1 second ago"},       {0, "now"},
        {7200, "2 hours ago"},  {86400, "yesterday"},   {3 * 86400, "3 days ago"},
    };
    for (const auto& c : cases) {
        // The moment comes first and the present second, both in seconds; 150 seconds ago still
        // reads as 2 minutes.
        EXPECT_EQ(RelativeDate::describe(1000000 - c.secondsAgo, 1000000, "en"), c.english) << c.secondsAgo;
    }
    EXPECT_EQ(RelativeDate::describe(1000000 - 120, 1000000, "de"), "vor 2 Minuten");
}

} // namespace norlo
