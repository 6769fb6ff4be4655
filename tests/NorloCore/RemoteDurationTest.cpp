/*
 * Checks the reader that turns a typed duration into seconds, and the Failure it throws otherwise.
 * One table holds accepted text, the other refused text with the kind of failure expected.
 */
#include <gtest/gtest.h>

#include "NorloCore/RemoteDuration.h"

using namespace norlo;

namespace {

TEST(RemoteDurationTest, ReadsWordsIntoSeconds) {
    // A bare number means seconds, and the unit multiplies: 2.5m is 2.5 × 60 = 150. The limits of
    // 1 and 86400 seconds are both included.
    const std::pair<const char*, double> cases[] = {
        {"5s", 5},        {"5S", 5},    {"5", 5},     {"90s", 90},    {"10m", 600},
        {"10M", 600},     {"2h", 7200}, {"2H", 7200}, {"24h", 86400}, {"1440m", 86400},
        {"86400", 86400}, {"1", 1},     {"1s", 1},    {"1.5", 1.5},   {"2.5m", 150},
        {"0.5h", 1800},   {".5m", 30},  {"1.m", 60},  {"007", 7},     {"86399.999", 86399.999},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_DOUBLE_EQ(RemoteDuration::seconds(text), expected) << text;
    }
}

TEST(RemoteDurationTest, RefusesWithTheWholeInput) {
    using Kind = RemoteDuration::Failure::Kind;
    // Text that reads as a number but misses the limits is outOfRange; anything else is
    // unreadable. Size does not change that: 400 nines exceed what a double can hold, and the
    // fraction with 400 zeros is too small for one, yet both count as outOfRange.
    const std::pair<std::string, Kind> cases[] = {
        {"86401", Kind::outOfRange},
        {"25h", Kind::outOfRange},
        {"1441m", Kind::outOfRange},
        {"0", Kind::outOfRange},
        {"0s", Kind::outOfRange},
        {"0.5", Kind::outOfRange},
        {"0.9999s", Kind::outOfRange},
        {std::string(400, '9'), Kind::outOfRange},
        {"0." + std::string(400, '0') + "1", Kind::outOfRange},
        {"", Kind::unreadable},
        {"s", Kind::unreadable},
        {"m", Kind::unreadable},
        {"h", Kind::unreadable},
        {"-5s", Kind::unreadable},
        {"+5", Kind::unreadable},
        {"1e3", Kind::unreadable},
        {"5 s", Kind::unreadable},
        {" 5", Kind::unreadable},
        {"5sec", Kind::unreadable},
        {"1.5.3", Kind::unreadable},
        {".", Kind::unreadable},
        {".s", Kind::unreadable},
        {"5d", Kind::unreadable},
        {"inf", Kind::unreadable},
        {"nan", Kind::unreadable},
        {"0x10", Kind::unreadable},
        // Arabic-Indic and fullwidth numerals are numbers to a person, not to this reader.
        {"\xd9\xa5s", Kind::unreadable},
        {"\xef\xbc\x95", Kind::unreadable},
        {std::string("5\0s", 3), Kind::unreadable},
    };
    for (const auto& [text, kind] : cases) {
        try {
            RemoteDuration::seconds(text);
            ADD_FAILURE() << "accepted " << text;
        } catch (const RemoteDuration::Failure& failure) {
            // The failure must carry the input as given, unit included and not cut at a NUL.
            EXPECT_EQ(failure, RemoteDuration::Failure(kind, text)) << text;
        }
    }
}

} // namespace
