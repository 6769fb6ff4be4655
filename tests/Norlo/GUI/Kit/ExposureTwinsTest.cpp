#include "Norlo/GUI/Kit/ExposureTwins.h"

#include <string>

#include <gtest/gtest.h>

namespace norlo {
namespace {

// A run of copies heard, in order: "c" and "o" on the window's own connection (covered by the last put,
// or open), "q" on Qt's connection, answered covered ("C") or open ("O").
std::string answers(const std::string& heard) {
    ExposureTwins twins;
    std::string out;
    for (const char h : heard) {
        if (h == 'c' || h == 'o') {
            twins.ownHeard(h == 'c');
        } else if (h == 'r') {
            twins.reset();
        } else {
            out += twins.qtHeardCovered() ? 'C' : 'O';
        }
    }
    return out;
}

TEST(ExposureTwinsTest, EachCopyOnQtsConnectionIsAnsweredByItsOwnTwin) {
    struct Case {
        const char* heard;
        const char* answered;
    };
    const Case cases[] = {
        {"cq", "C"},    // the map's exposure, covered by the frame put after it
        {"oq", "O"},    // a window over the frame taken away
        {"q", "O"},     // the twin not heard yet: shown again, to be safe
        {"ccqq", "CC"}, // the twins in turn
        {"coqq", "OC"}, // an open one among those heard is answered first: shown again at once
        {"qcq", "OO"},  // Qt first, its twin late, then a later exposure also heard first on Qt's side
        {"qcoq", "OO"}, // the same, the later one's twin heard before it
        {"qccq", "OC"}, // the late twin is skipped, the next covered one answers its own
        {"crq", "O"},   // heard before the window was mapped again: nothing
        {"qrcq", "OC"}, // a twin owed before the map is not owed after it
    };
    for (const Case& c : cases) {
        EXPECT_EQ(answers(c.heard), c.answered) << c.heard;
    }
}

} // namespace
} // namespace norlo
