/*
 * Exercises the gate that decides whether a new fan speed may be written, given the last written
 * speed and its time. A write passes when the change reaches the deadband and the minimum interval
 * has elapsed, or at once when the change reaches the urgent jump. An allowed call also becomes
 * the new reference, so the order of calls within a test matters. The last test ties each
 * smoothing level to its gate settings, averaging window and response.
 */
#include <limits>

#include <gtest/gtest.h>

#include "NorloCore/CommandGate.h"
#include "NorloCore/RampSmoothing.h"
#include "support/Numbers.h"

using namespace norlo;

namespace {

using test::inf;
using test::nan;

TEST(CommandGateTest, AllowedAndRefusedWritesOverTime) {
    CommandGate gate = commandGate(RampSmoothing::light);
    struct Step {
        double speed;
        double time;
        bool allowed;
    } steps[] = {
        {3000, 0, true},   // first write
        {3090, 10, false}, // change 90 below the deadband
        {3100, 10, true},  // change 100 after 10 s
        {3250, 12, false}, // only 2 s since the last write
        {3500, 12, true},  // change 400: urgent
        {3600, 17, true},  // exactly the deadband after exactly the interval
        {3699, 30, false},
    };
    double last = 0;
    // The rows share one gate, so each is judged against the last allowed row: 3699 at 30 s fails
    // because it is only 99 away from 3600, although 13 s have passed.
    for (const auto& s : steps) {
        EXPECT_EQ(gate.allows(s.speed, s.time), s.allowed) << s.speed << " at " << s.time;
        if (s.allowed) {
            last = s.speed;
        }
        // A refused call must leave the reference alone, or small steps would creep past the
        // deadband unnoticed.
        EXPECT_EQ(gate.lastCommand(), last);
    }
}

TEST(CommandGateTest, RecordAndReset) {
    CommandGate gate(100, 5, 400);
    EXPECT_EQ(gate.lastCommand(), std::nullopt);
    gate.record(2000, 50);
    EXPECT_EQ(gate.lastCommand(), 2000);
    // The change of 150 clears the deadband, but 2 s is short of the interval of 5.
    EXPECT_FALSE(gate.allows(2150, 52));
    gate.reset();
    EXPECT_EQ(gate.lastCommand(), std::nullopt);
    // A change of 1 passes only because reset() dropped the reference of 2000.
    EXPECT_TRUE(gate.allows(2001, 52));
    // The first write is allowed even at the most negative time there is.
    gate.reset();
    EXPECT_TRUE(gate.allows(1500, std::numeric_limits<double>::lowest()));
}

// An infinite speed is a change larger than any urgent jump; without the guard it would be written.
TEST(CommandGateTest, NonFiniteSpeedsAndTimesAreNeverWritten) {
    CommandGate fresh(100, 5, 400);
    EXPECT_FALSE(fresh.allows(nan, 0));
    EXPECT_FALSE(fresh.allows(inf, 0));
    EXPECT_FALSE(fresh.allows(2000, nan));
    EXPECT_EQ(fresh.lastCommand(), std::nullopt);

    CommandGate gate(100, 5, 400);
    ASSERT_TRUE(gate.allows(2000, 0));
    EXPECT_FALSE(gate.allows(inf, 100));
    EXPECT_FALSE(gate.allows(-inf, 100));
    EXPECT_FALSE(gate.allows(nan, 100));
    EXPECT_FALSE(gate.allows(3000, inf));
    gate.record(nan, 100);
    gate.record(2500, nan);
    EXPECT_EQ(gate.lastCommand(), 2000);
    // Exactly 100 away and exactly 5 s later, measured from the write at time 0 that the ignored
    // records did not replace.
    EXPECT_TRUE(gate.allows(2100, 5));
}

TEST(CommandGateTest, SmoothingTable) {
    struct Row {
        RampSmoothing smoothing;
        const char* raw;
        double deadband, minInterval, urgentJump, window;
        std::optional<double> response;
    } rows[] = {
        {RampSmoothing::off, "off", 60, 2, 300, 5, std::nullopt},
        {RampSmoothing::light, "light", 100, 5, 400, 10, 4.0},
        {RampSmoothing::heavy, "heavy", 150, 8, 500, 20, 8.0},
    };
    size_t i = 0;
    for (const auto& r : rows) {
        // Also pins the order of allCases, since the rows are compared by position.
        EXPECT_EQ(RampSmoothings::allCases[i++], r.smoothing);
        EXPECT_EQ(toString(r.smoothing), r.raw);
        EXPECT_EQ(parseRampSmoothing(r.raw), r.smoothing);
        CommandGate gate = commandGate(r.smoothing);
        EXPECT_EQ(gate, CommandGate(r.deadband, r.minInterval, r.urgentJump));
        EXPECT_EQ(gate.lastCommand(), std::nullopt);
        EXPECT_EQ(averageWindow(r.smoothing), r.window);
        EXPECT_EQ(rampResponse(r.smoothing), r.response);
    }
    EXPECT_EQ(parseRampSmoothing("Light"), std::nullopt);
    EXPECT_EQ(RampSmoothings::defaultValue, RampSmoothing::light);
}

} // namespace
