/*
 * Checks timed speed bursts: a rule starts a burst at elapsed zero and again after each period,
 * and the schedule tells which speed applies now and how long it is until a burst. Elapsed times,
 * waits and burst lengths are in seconds, but the period is in minutes. Among several rules the
 * highest speed and the shortest wait win. The schedule gets the rules and the elapsed time as
 * arguments, so the tests need no clock.
 */
#include <limits>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "NorloCore/TimedRule.h"

using namespace norlo;

namespace {

TimedRule rule(double everyMinutes, double forSeconds, double rpm) {
    return TimedRule{Uuid::random(), everyMinutes, forSeconds, rpm};
}

TEST(TimedRuleTest, OneRuleBurstsAtEachPeriodStart) {
    std::vector<TimedRule> rules{rule(10, 30, 4000)};
    for (double elapsed : {0.0, 29.9, 600.0}) {
        EXPECT_EQ(TimedSchedule::rpm(rules, elapsed), 4000) << elapsed;
    }
    // The end of a burst is exclusive: 630 mod 600 is 30, which is no longer below 30. -600 has
    // remainder zero like a period start, yet nothing bursts before the schedule begins.
    for (double elapsed : {30.0, 300.0, 630.0, -1.0, -600.0}) {
        EXPECT_EQ(TimedSchedule::rpm(rules, elapsed), std::nullopt) << elapsed;
    }
    EXPECT_EQ(TimedSchedule::rpm({}, 0), std::nullopt);
}

TEST(TimedRuleTest, OverlappingRulesTakeTheHighestSpeed) {
    std::vector<TimedRule> rules{rule(10, 30, 4000), rule(5, 60, 3000)};
    struct Case {
        double elapsed;
        // At 615 both rules burst, 15 s into their periods of 600 and 300 s, and 4000 beats 3000.
        // At 45 the first burst is over and the second still has 15 s to go.
        std::optional<double> rpm;
    } cases[] = {{0, 4000}, {45, 3000}, {300, 3000}, {615, 4000}, {200, std::nullopt}};
    for (const auto& c : cases) {
        EXPECT_EQ(TimedSchedule::rpm(rules, c.elapsed), c.rpm) << c.elapsed;
    }
}

TEST(TimedRuleTest, InvalidRulesNeverBurst) {
    // A period or a length of zero or less disables the rule; a zero period would otherwise be a
    // zero divisor.
    std::vector<TimedRule> invalid{rule(0, 30, 4000), rule(10, 0, 4000), rule(10, -5, 4000),
                                   rule(-1, 30, 4000)};
    for (double elapsed : {0.0, 10.0, 600.0}) {
        EXPECT_EQ(TimedSchedule::rpm(invalid, elapsed), std::nullopt);
    }
    EXPECT_EQ(TimedSchedule::secondsUntilNext(invalid, 10), std::nullopt);
    EXPECT_EQ(TimedSchedule::secondsUntilNext({}, 10), std::nullopt);
    // Ignored beside a valid rule.
    invalid.push_back(rule(10, 30, 2000));
    EXPECT_EQ(TimedSchedule::secondsUntilNext(invalid, 60), 540);
}

TEST(TimedRuleTest, SecondsUntilNext) {
    std::vector<TimedRule> one{rule(10, 30, 4000)};
    struct Case {
        double elapsed;
        // The wait is zero inside a burst, not just at its start: at 10 the 30 s burst is still
        // running. At 60 it is 600 - 60 = 540.
        double wait;
    } cases[] = {{10, 0}, {60, 540}, {599, 1}, {600, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(TimedSchedule::secondsUntilNext(one, c.elapsed), c.wait) << c.elapsed;
    }
    std::vector<TimedRule> two{rule(10, 30, 4000), rule(7, 30, 3000)};
    // The next starts are at 600 and 420, so the waits are 500 and 320 and the shorter one counts.
    EXPECT_EQ(TimedSchedule::secondsUntilNext(two, 100), 320);
}

TEST(TimedRuleTest, BeforeTheStartTheFirstBurstIsAtZero) {
    // The remainder keeps the dividend's sign: -10 mod 600 is -10, which would point to 610.
    std::vector<TimedRule> rules{rule(10, 30, 4000), rule(7, 30, 3000)};
    EXPECT_EQ(TimedSchedule::secondsUntilNext(rules, -10), 10);
    // Going back by whole periods is wrong too: the 420 s rule would then start at -1260, a wait
    // of 240 instead of 1500.
    EXPECT_EQ(TimedSchedule::secondsUntilNext(rules, -1500), 1500);
}

TEST(TimedRuleTest, BurstLongerThanItsPeriodNeverEnds) {
    // The remainder stays below the 60 s period and so below the 90 s length: 61.5 gives 1.5,
    // still inside a burst.
    std::vector<TimedRule> rules{rule(1, 90, 2500)};
    for (double elapsed : {0.0, 59.0, 60.0, 61.5, 3599.0}) {
        EXPECT_EQ(TimedSchedule::rpm(rules, elapsed), 2500) << elapsed;
        EXPECT_EQ(TimedSchedule::secondsUntilNext(rules, elapsed), 0);
    }
}

TEST(TimedRuleTest, CombineOnlyRaises) {
    EXPECT_EQ(TimedSchedule::combine(2500, std::nullopt), 2500);
    EXPECT_EQ(TimedSchedule::combine(2500, 4000), 4000);
    EXPECT_EQ(TimedSchedule::combine(4000, 2500), 4000);
    EXPECT_EQ(TimedSchedule::combine(3000, 3000), 3000);
    // A NaN speed must not replace the base. With std::max this depends on the argument order,
    // since a comparison with NaN is false and the first argument is returned.
    EXPECT_EQ(TimedSchedule::combine(3000, std::numeric_limits<double>::quiet_NaN()), 3000);
}

TEST(TimedRuleTest, Json) {
    TimedRule r{*Uuid::parse("A0B1C2D3-E4F5-4607-8819-2A3B4C5D6E7F"), 2.5, 45, 3800};
    auto json = r.toJson();
    ASSERT_TRUE(json);
    EXPECT_EQ((*json)["id"], "A0B1C2D3-E4F5-4607-8819-2A3B4C5D6E7F");
    EXPECT_EQ(json->size(), 4u);
    EXPECT_EQ(TimedRule::fromJson(*json), r);

    // Each text breaks one thing: id missing, number as a string, boolean as a number, rpm
    // missing, malformed id. Nothing is converted or filled in with a default.
    const char* bad[] = {
        R"({"everyMinutes": 1, "forSeconds": 2, "rpm": 3})",
        R"({"id": "A0B1C2D3-E4F5-4607-8819-2A3B4C5D6E7F", "everyMinutes": "1", "forSeconds": 2, "rpm": 3})",
        R"({"id": "A0B1C2D3-E4F5-4607-8819-2A3B4C5D6E7F", "everyMinutes": 1, "forSeconds": false, "rpm": 3})",
        R"({"id": "A0B1C2D3-E4F5-4607-8819-2A3B4C5D6E7F", "everyMinutes": 1, "forSeconds": 2})",
        R"({"id": "nope", "everyMinutes": 1, "forSeconds": 2, "rpm": 3})",
    };
    for (const char* text : bad) {
        EXPECT_EQ(TimedRule::fromJson(nlohmann::json::parse(text)), std::nullopt) << text;
    }
    // JSON has no infinity, so the rule yields no object rather than one that cannot be read back.
    r.rpm = std::numeric_limits<double>::infinity();
    EXPECT_EQ(r.toJson(), std::nullopt);
}

} // namespace
