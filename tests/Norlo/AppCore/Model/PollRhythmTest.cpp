/*
 * Checks from a table that beats fall on whole periods counted from a fixed origin, so a slow read
 * never shifts the later ones; times are passed in, so no clock or timer runs.
 */
#include "Norlo/AppCore/Model/PollRhythm.h"

#include <gtest/gtest.h>

namespace norlo {

TEST(PollRhythm, TheNextBeatIsTheFirstOneStrictlyAfterNowAndMissedBeatsAreNotMadeUp) {
    using std::chrono::milliseconds;
    const PollRhythm::TimePoint origin{std::chrono::seconds(100)};
    const PollRhythm rhythm{origin, std::chrono::seconds(1)};
    struct Case {
        const char* what;
        milliseconds now;  // after the origin
        milliseconds next; // after the origin
    };
    // At 7250 ms the answer is 8000, one beat and not seven late ones. At -400 ms it is 1000, not
    // 0: the origin itself is no beat.
    const Case cases[] = {
        {"at the origin", milliseconds(0), milliseconds(1000)},
        {"a quick read", milliseconds(3), milliseconds(1000)},
        {"a read ending on a beat waits for the next", milliseconds(1000), milliseconds(2000)},
        {"a 1.5 s read from the origin skips the beat at 1 s", milliseconds(1500), milliseconds(2000)},
        {"a read ending just before a beat", milliseconds(2999), milliseconds(3000)},
        {"a long stall drops every beat it covered", milliseconds(7250), milliseconds(8000)},
        {"before the origin", milliseconds(-400), milliseconds(1000)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(rhythm.nextAfter(origin + c.now), origin + c.next) << c.what;
    }
}

} // namespace norlo
