/*
 * Checks the binary history format and the ageing of an archive. The format holds a magic, savedAt
 * and two groups, builtIn and custom, each with a sample total and its keyed series. Golden files
 * and bytes assembled by hand stand beside the round trips, so an error made alike in encoding and
 * decoding would still show. Decoding accepts its input whole or not at all, while encoding leaves
 * out series that decoding would refuse. Ageing moves an archive to a later time by adding NaN for
 * missed samples.
 */
#include <gtest/gtest.h>

#include "NorloCore/HistoryArchive.h"

#include <bit>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>

using namespace norlo;

namespace {

const float fnan = std::numeric_limits<float>::quiet_NaN();
using Bytes = std::vector<std::uint8_t>;

// A missing file gives an empty vector and no error, so the callers check the size before
// comparing.
Bytes readData(const std::string& name) {
    std::ifstream in(std::string(NORLO_TEST_DATA) + "/history/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Builds files field by field, including ones the writer would never produce.
struct RawFile {
    Bytes bytes;
    // The magic comes first, so a chain goes on with savedAt and the two groups. u64(0) can stand
    // for savedAt because the double 0.0 is eight zero bytes.
    RawFile() { raw("NORLOH01"); }
    // Writes the lowest byte first on any machine: 0x0102 becomes 02 01 and six zero bytes.
    RawFile& u64(std::uint64_t v) {
        for (int i = 0; i < 8; ++i) {
            bytes.push_back(std::uint8_t(v >> (8 * i)));
        }
        return *this;
    }
    RawFile& raw(std::string_view s) {
        bytes.insert(bytes.end(), s.begin(), s.end());
        return *this;
    }
    // The bit pattern is written, not a converted number: 1.0f is 0x3F800000 and becomes 00 00 80
    // 3F.
    RawFile& f32(float v) {
        auto bits = std::bit_cast<std::uint32_t>(v);
        for (int i = 0; i < 4; ++i) {
            bytes.push_back(std::uint8_t(bits >> (8 * i)));
        }
        return *this;
    }
    // One series record with the given fields as written.
    RawFile& record(std::string_view key, std::uint64_t first, std::uint64_t count, int values) {
        // The count is written as given and not taken from values, so a record can announce 3
        // values and hold 2.
        u64(key.size()).raw(key).u64(first).u64(count);
        for (int i = 0; i < values; ++i) {
            f32(float(i));
        }
        return *this;
    }
    RawFile& emptyGroup() { return u64(0).u64(0); }
};

// Keys that sort in number order: "k10000", "k10001", ...
std::string numberedKey(int i) {
    return "k" + std::to_string(10000 + i);
}

// These contents must match small.bin, so a change here needs a new golden file. In each series
// firstAbsolute plus the number of values equals totalSamples: rpm starts at 1 and holds 2, which
// makes 3. The empty series therefore starts at 3.
HistoryArchive smallArchive() {
    HistoryArchive a;
    a.savedAt = 787000000.5;
    a.builtIn.totalSamples = 3;
    a.builtIn.series["temp"] = {{50.5f, fnan, 51.25f}, 0};
    a.builtIn.series["rpm"] = {{1200, 1300}, 1};
    a.custom.totalSamples = 3;
    a.custom.series["Tä01"] = {{-1.5f}, 2};
    a.custom.series["Tp0A"] = {{}, 3};
    a.custom.series["TC0P"] = {{45}, 2};
    return a;
}

TEST(HistoryArchiveTest, GoldenFilesAreWrittenAndReadByteForByte) {
    HistoryArchive empty;
    empty.savedAt = 787000000.5;
    const Bytes emptyFile = readData("empty.bin");
    // 8 bytes of magic, 8 of savedAt and 16 for each of the two empty groups.
    ASSERT_EQ(emptyFile.size(), 48u);
    EXPECT_EQ(empty.encoded(), emptyFile);
    EXPECT_EQ(HistoryArchive::decode(emptyFile), empty);

    const Bytes smallFile = readData("small.bin");
    ASSERT_FALSE(smallFile.empty());
    EXPECT_EQ(smallArchive().encoded(), smallFile);
    auto decoded = HistoryArchive::decode(smallFile);
    ASSERT_TRUE(decoded);
    // Bytes are compared because temp holds a NaN, which is unequal even to itself.
    EXPECT_EQ(decoded->encoded(), smallFile);
    EXPECT_EQ(decoded->custom.series.size(), 3u);
    EXPECT_EQ(decoded->builtIn.series.at("rpm").firstAbsolute, 1);
    EXPECT_TRUE(std::isnan(decoded->builtIn.series.at("temp").values[1]));
}

TEST(HistoryArchiveTest, RoundTripKeepsExactBitPatterns) {
    HistoryArchive a;
    a.savedAt = std::bit_cast<double>(std::uint64_t(0x7FF8DEADBEEF0001)); // NaN with a payload
    a.builtIn.totalSamples = 9;
    a.builtIn.series["watts"] = {{std::bit_cast<float>(0x7FC01234u), -0.0f,
                                  std::numeric_limits<float>::denorm_min(),
                                  std::numeric_limits<float>::infinity()},
                                 5};
    a.custom.totalSamples = 9;
    a.custom.series["gpu"] = {{1, 2, 3}, 6};
    auto bytes = a.encoded();
    auto back = HistoryArchive::decode(bytes);
    ASSERT_TRUE(back);
    // Comparing NaN with == would fail, so the bits are compared. The sign of -0.0f needs signbit
    // below, because -0.0f == 0.0f.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(back->savedAt), 0x7FF8DEADBEEF0001u);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(back->builtIn.series.at("watts").values[0]), 0x7FC01234u);
    EXPECT_TRUE(std::signbit(back->builtIn.series.at("watts").values[1]));
    EXPECT_EQ(back->encoded(), bytes);
    // Equal contents, equal bytes; keys in byte order ("gpu", "rpm", "temp", "watts").
    auto b =
        HistoryArchive::Group::fromDoubles(4, {{"watts", {1}}, {"temp", {2}}, {"rpm", {3}}, {"gpu", {4}}});
    std::vector<std::string> order;
    for (const auto& [key, series] : b.series) {
        order.push_back(key);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"gpu", "rpm", "temp", "watts"}));
}

TEST(HistoryArchiveTest, EveryTruncationAndExtensionIsRefused) {
    const Bytes file = smallArchive().encoded();
    // Every shorter length must fail, so the decoder has to check the bytes left before each read.
    for (std::size_t n = 0; n < file.size(); ++n) {
        EXPECT_FALSE(HistoryArchive::decode(std::span(file).first(n))) << "length " << n;
    }
    for (std::uint8_t extra : {0x00, 0xFF}) {
        Bytes longer = file;
        longer.push_back(extra);
        EXPECT_FALSE(HistoryArchive::decode(longer));
    }
    Bytes wrongMagic = file;
    wrongMagic[7] = '2';
    EXPECT_FALSE(HistoryArchive::decode(wrongMagic));
}

TEST(HistoryArchiveTest, SeriesCountLimit) {
    for (std::uint64_t n : {4096u, 4097u}) {
        RawFile f;
        // n is the series count, after savedAt and totalSamples. Both files are complete and well
        // formed, so only the limit of 4096 can refuse the second.
        f.u64(0).u64(0).u64(n);
        for (std::uint64_t i = 0; i < n; ++i) {
            f.record(numberedKey(int(i)), 0, 0, 0);
        }
        f.emptyGroup();
        auto decoded = HistoryArchive::decode(f.bytes);
        EXPECT_EQ(decoded.has_value(), n == 4096) << n;
        if (decoded) {
            EXPECT_EQ(decoded->builtIn.series.size(), 4096u);
        }
    }
    // A count far beyond what the bytes hold.
    RawFile huge;
    huge.u64(0).u64(0).u64(std::numeric_limits<std::uint64_t>::max());
    EXPECT_FALSE(HistoryArchive::decode(huge.bytes));
}

TEST(HistoryArchiveTest, KeyLengthLimits) {
    for (std::size_t length : {0u, 1u, 512u, 513u}) {
        RawFile f;
        f.u64(0).emptyGroup().u64(1).u64(1).record(std::string(length, 'k'), 0, 0, 0);
        EXPECT_EQ(HistoryArchive::decode(f.bytes).has_value(), length == 1 || length == 512) << length;
    }
    // A length larger than the rest of the file, and one that is the largest unsigned value.
    for (std::uint64_t length : {std::uint64_t(5), std::numeric_limits<std::uint64_t>::max()}) {
        RawFile f;
        // The length has to be compared with the bytes left. Adding it to an offset would wrap
        // around to a small number for the largest value.
        f.u64(0).emptyGroup().u64(0).u64(1).u64(length).raw("abc");
        EXPECT_FALSE(HistoryArchive::decode(f.bytes));
    }
}

TEST(HistoryArchiveTest, InvalidFieldsRefuseTheWholeFile) {
    // Written as unsigned, these 64 set bits read back as -1 in a signed field.
    const std::uint64_t minusOne = std::numeric_limits<std::uint64_t>::max();
    struct Case {
        const char* what;
        RawFile file;
    };
    std::vector<Case> cases;
    // This case damages the first group; most of the others keep it sound and damage the second,
    // so a late fault must refuse everything too. The chain returns a reference to a temporary,
    // which is copied before the temporary ends.
    cases.push_back({"negative totalSamples", RawFile().u64(0).u64(minusOne).u64(0).emptyGroup()});
    cases.push_back(
        {"negative firstAbsolute", RawFile().u64(0).emptyGroup().u64(0).u64(1).record("a", minusOne, 0, 0)});
    cases.push_back(
        {"negative value count", RawFile().u64(0).emptyGroup().u64(0).u64(1).record("a", 0, minusOne, 0)});
    // 3 values announced, 2 present: the count exceeds the bytes left.
    cases.push_back(
        {"count beyond the data", RawFile().u64(0).emptyGroup().u64(0).u64(1).record("a", 0, 3, 2)});
    // 2^62 values: 4 x count wraps to 0 in 64 bits, so it must be checked before multiplying.
    cases.push_back(
        {"count overflowing", RawFile().u64(0).emptyGroup().u64(0).u64(1).record("a", 0, 1ull << 62, 0)});
    // C0 80 spells U+0000 in two bytes where one is enough.
    cases.push_back(
        {"overlong UTF-8", RawFile().u64(0).emptyGroup().u64(0).u64(1).record("\xC0\x80", 0, 0, 0)});
    // ED A0 80 would be U+D800, half of a UTF-16 pair and no character on its own.
    cases.push_back(
        {"surrogate", RawFile().u64(0).emptyGroup().u64(0).u64(1).record("\xED\xA0\x80", 0, 0, 0)});
    cases.push_back({"stray byte", RawFile().u64(0).emptyGroup().u64(0).u64(1).record("a\xFF", 0, 0, 0)});
    // E2 82 are the first two of the three bytes of the euro sign, which the sound key at the end
    // has in full.
    cases.push_back(
        {"cut sequence", RawFile().u64(0).emptyGroup().u64(0).u64(1).record("\xE2\x82", 0, 0, 0)});
    cases.push_back({"no custom group", RawFile().u64(0).emptyGroup()});
    for (const auto& c : cases) {
        EXPECT_FALSE(HistoryArchive::decode(c.file.bytes)) << c.what;
    }
    // The same shapes with sound fields are read.
    EXPECT_TRUE(HistoryArchive::decode(
        RawFile().u64(0).emptyGroup().u64(0).u64(1).record("a\xE2\x82\xAC", 0, 2, 2).bytes));
}

TEST(HistoryArchiveTest, RepeatedKeyKeepsTheLaterRecord) {
    RawFile f;
    // The count of 2 covers both records although only one series remains. The second replaces the
    // first whole, values and firstAbsolute, with no joining.
    f.u64(0).u64(5).u64(2).record("a", 1, 1, 1).record("a", 3, 2, 2).emptyGroup();
    auto decoded = HistoryArchive::decode(f.bytes);
    ASSERT_TRUE(decoded);
    ASSERT_EQ(decoded->builtIn.series.size(), 1u);
    EXPECT_EQ(decoded->builtIn.series.at("a"), (HistoryArchive::Series{{0, 1}, 3}));
}

TEST(HistoryArchiveTest, WriterLeavesOutSeriesTheReaderWouldRefuse) {
    HistoryArchive a = smallArchive();
    const auto builtInBefore = a.builtIn.series.at("rpm");
    a.custom.series[""] = {{1}, 0};
    a.custom.series[std::string(513, 'x')] = {{1}, 0};
    // Of the five keys added, this one alone stays: 512 bytes is the longest allowed. The others
    // fail on an empty or overlong key, invalid UTF-8 or a negative firstAbsolute.
    a.custom.series[std::string(512, 'y')] = {{7}, 2};
    a.custom.series["bad\xFF"] = {{1}, 0};
    a.custom.series["negative"] = {{1}, -1};
    auto decoded = HistoryArchive::decode(a.encoded());
    ASSERT_TRUE(decoded) << "the file must stay readable";
    EXPECT_EQ(decoded->builtIn.series.at("rpm"), builtInBefore);
    std::vector<std::string> keys;
    for (const auto& [key, series] : decoded->custom.series) {
        keys.push_back(key.size() > 20 ? key.substr(0, 1) + "x512" : key);
    }
    // std::string orders by unsigned bytes: the ä starts with 0xC3 and so comes after p, which is
    // 0x70.
    EXPECT_EQ(keys, (std::vector<std::string>{"TC0P", "Tp0A", "Tä01", "yx512"}));

    // More series than a group may hold: the first 4096 in key order are kept.
    HistoryArchive many;
    // A negative total would make the reader refuse the file, so it is written as 0 and the series
    // are kept.
    many.builtIn.totalSamples = -4;
    for (int i = 0; i < 4100; ++i) {
        many.custom.series[numberedKey(i)] = {{}, 0};
    }
    auto back = HistoryArchive::decode(many.encoded());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->custom.series.size(), 4096u);
    EXPECT_EQ(back->custom.series.rbegin()->first, numberedKey(4095));
    EXPECT_EQ(back->builtIn.totalSamples, 0);
}

TEST(HistoryArchiveTest, GroupFromDoublesEndsAtTheNewestSample) {
    auto g = HistoryArchive::Group::fromDoubles(10, {{"temp", {1.5, std::nan(""), 0.1}}, {"none", {}}});
    // The first index is the total minus the number of values: 10 - 3 = 7. For the empty series it
    // is 10, the place of the next sample.
    EXPECT_EQ(g.series.at("temp").firstAbsolute, 7);
    EXPECT_EQ(g.series.at("none").firstAbsolute, 10);
    EXPECT_EQ(g.series.at("temp").values[2], 0.1f);
    auto back = g.doubles("temp");
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[0], 1.5);
    EXPECT_TRUE(std::isnan(back[1]));
    EXPECT_EQ(back[2], double(0.1f));
    EXPECT_TRUE(g.doubles("missing").empty());
}

HistoryArchive ageable() {
    HistoryArchive a;
    a.savedAt = 1000;
    a.builtIn.totalSamples = 3;
    a.builtIn.series["temp"] = {{1, 2, 3}, 0};
    a.custom.totalSamples = 3;
    a.custom.series["TC0P"] = {{4}, 2};
    return a;
}

TEST(HistoryArchiveTest, AgeingPadsWithNaNByTheRoundedMissedCount) {
    // (now - savedAt) / secondsPerSample is rounded to the nearest count, halves up: 2.5 gives 3.
    // Periods below 0.001 count as 0.001, so 0.0021 seconds give 2.1 and so 2, not the 4 that a
    // period of 0.0005 would give.
    struct Case {
        double now;
        double secondsPerSample;
        int padded;
    } cases[] = {
        {1002.4, 1, 2},         {1002.5, 1, 3}, {1001.5, 1, 2}, {1000.0034, 0, 3}, // period 0.001 for 0
        {1000.0021, 0.0005, 2}, {1010, 5, 2},
    };
    for (const auto& c : cases) {
        auto aged = ageable().aged(c.now, 88200, c.secondsPerSample);
        ASSERT_TRUE(aged) << c.now;
        EXPECT_EQ(aged->savedAt, c.now);
        EXPECT_EQ(aged->builtIn.totalSamples, 3 + c.padded);
        EXPECT_EQ(aged->custom.totalSamples, 3 + c.padded);
        const auto& temp = aged->builtIn.series.at("temp").values;
        ASSERT_EQ(temp.size(), std::size_t(3 + c.padded)) << c.now;
        EXPECT_EQ(temp[2], 3);
        EXPECT_TRUE(std::isnan(temp.back()));
        EXPECT_EQ(aged->custom.series.at("TC0P").values.size(), std::size_t(1 + c.padded));
        EXPECT_EQ(aged->builtIn.series.at("temp").firstAbsolute, 0);
    }
}

TEST(HistoryArchiveTest, AgeingLeavesTheArchiveOrDropsIt) {
    const auto bytes = ageable().encoded();
    // No time passed, the clock went back, or a date that gives no number: unchanged, savedAt included.
    for (double now : {1000.0, 1000.4, 500.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
        // 0.4 seconds round to no missed sample. Keeping savedAt at 1000 means this part is not
        // lost when the archive is aged again later.
        auto aged = ageable().aged(now, 88200, 1);
        ASSERT_TRUE(aged) << now;
        EXPECT_EQ(aged->encoded(), bytes) << now;
    }
    // When the missed count reaches the capacity of 88200 no old sample would remain, so no
    // archive is returned. 88199.5 rounds up to that, 88199.4 down to 88199.
    EXPECT_FALSE(ageable().aged(1000 + 88200, 88200, 1));
    EXPECT_FALSE(ageable().aged(1000 + 88199.5, 88200, 1)); // rounds to the capacity
    EXPECT_TRUE(ageable().aged(1000 + 88199.4, 88200, 1));
    EXPECT_FALSE(ageable().aged(1e300, 88200, 1)); // far beyond any integer count
    HistoryArchive damaged = ageable();
    damaged.savedAt = -1e300;
    EXPECT_FALSE(damaged.aged(1000, 88200, 1));
}

TEST(HistoryArchiveTest, AgeingAFullSeriesTrimsTheOldest) {
    HistoryArchive a;
    a.savedAt = 0;
    a.builtIn.totalSamples = 88200 + 50;
    std::vector<float> values(88200);
    for (std::size_t i = 0; i < values.size(); ++i) {
        values[i] = float(i);
    }
    // The series is full and ends at 88250. After 10 more samples the total is 88260, so the
    // window starts at 88260 - 88200 = 60 and the 10 oldest values are gone.
    a.builtIn.series["temp"] = {values, 50};
    a.builtIn.series["short"] = {{1, 2}, 88248};
    auto aged = a.aged(10, 88200, 1);
    ASSERT_TRUE(aged);
    const auto& full = aged->builtIn.series.at("temp");
    ASSERT_EQ(full.values.size(), 88200u);
    EXPECT_EQ(full.firstAbsolute, 60);
    EXPECT_EQ(full.values.front(), 10);
    EXPECT_EQ(full.values[88189], 88199);
    for (std::size_t i = 88190; i < 88200; ++i) {
        EXPECT_TRUE(std::isnan(full.values[i]));
    }
    EXPECT_EQ(aged->builtIn.series.at("short").values.size(), 12u);
    EXPECT_EQ(aged->builtIn.totalSamples, 88260);

    // A gap nearly as long as the capacity leaves only the newest old value.
    HistoryArchive b;
    // totalSamples is not set here, so the start follows from the series itself: 3 + 9 = 12
    // values, cut to 10, begin at 2.
    b.builtIn.series["x"] = {{1, 2, 3}, 0};
    auto gap = b.aged(9, 10, 1);
    ASSERT_TRUE(gap);
    const auto& x = gap->builtIn.series.at("x");
    ASSERT_EQ(x.values.size(), 10u);
    EXPECT_EQ(x.firstAbsolute, 2);
    EXPECT_EQ(x.values[0], 3);
    EXPECT_TRUE(std::isnan(x.values[1]));
}

// A file of empty series saved long ago (thousands of them in each group) must not turn into a day of
// blanks per series when it is aged: that is gigabytes from a file of a few hundred kilobytes.
TEST(HistoryArchiveTest, AgeingLeavesEmptySeriesEmptyAtTheCurrentSample) {
    HistoryArchive crafted;
    crafted.savedAt = 0;
    for (int i = 0; i < int(HistoryArchive::maxSeries); ++i) {
        crafted.builtIn.series[numberedKey(i)] = {{}, 0};
        crafted.custom.series[numberedKey(i)] = {{}, 0};
    }
    // 86400 missed samples stay below the capacity, so the archive is not simply dropped. Padded,
    // 8192 series of 4-byte values would need about 2.8 GB.
    auto aged = crafted.aged(86400, 88200, 1);
    ASSERT_TRUE(aged);
    std::size_t values = 0;
    for (const auto* group : {&aged->builtIn, &aged->custom}) {
        EXPECT_EQ(group->totalSamples, 86400);
        for (const auto& [key, series] : group->series) {
            values += series.values.size();
            EXPECT_EQ(series.firstAbsolute, 86400) << key;
        }
    }
    EXPECT_EQ(values, 0u);
}

// A crafted file may hold thousands of series of one sample each, saved almost a day ago: aged as they
// are, each would grow to a day of blanks. Only the series the application uses are kept, and a series
// left with no real sample starts again empty.
TEST(HistoryArchiveTest, WhatAgeingCostsIsBoundedByTheSeriesInUse) {
    HistoryArchive crafted;
    crafted.savedAt = 0;
    for (int i = 0; i < int(HistoryArchive::maxSeries); ++i) {
        crafted.builtIn.series[numberedKey(i)] = {{float(i)}, 0};
        crafted.custom.series[numberedKey(i)] = {{float(i)}, 0};
    }
    crafted.builtIn.series["temp"] = {{50}, 0};
    crafted.custom.series["TC0P"] = {{std::numeric_limits<float>::quiet_NaN()}, 0};
    crafted.builtIn.totalSamples = crafted.custom.totalSamples = 1;

    // Narrowing comes before ageing, as afterwards the cost would already be paid. Listed names
    // without a series, such as rpm, are not created.
    auto aged = crafted.narrowed({"temp", "rpm", "watts", "gpu"}, {"TC0P", "TG0P"}).aged(86000, 88200, 1);
    ASSERT_TRUE(aged);
    EXPECT_EQ(aged->builtIn.series.size(), 1u);
    EXPECT_EQ(aged->builtIn.series.at("temp").values.size(), 86001u);
    EXPECT_EQ(aged->builtIn.series.at("temp").values.front(), 50);
    // Only blanks: nothing to keep.
    ASSERT_EQ(aged->custom.series.size(), 1u);
    EXPECT_TRUE(aged->custom.series.at("TC0P").values.empty());
    EXPECT_EQ(aged->custom.series.at("TC0P").firstAbsolute, 86001);
    EXPECT_LT(aged->encoded().size(), 400'000u);
}

// Blanks alone are no history, whatever their number; a series longer than the capacity keeps its newest.
TEST(HistoryArchiveTest, AgeingDropsSeriesOfBlanksAndCutsOverlongOnes) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    HistoryArchive a;
    a.savedAt = 0;
    a.builtIn.totalSamples = 30;
    a.builtIn.series["blanks"] = {std::vector<float>(30, nan), 0};
    a.builtIn.series["old"] = {{7, nan, nan, nan, nan}, 25}; // its sample falls out of a capacity of 10
    std::vector<float> longer(30);
    for (std::size_t i = 0; i < longer.size(); ++i) {
        longer[i] = float(i);
    }
    a.builtIn.series["long"] = {longer, 0};
    // Seven more samples move the end from 30 to 37, so the window of 10 starts at 27. The 7 in
    // "old" sat at 25, which leaves only blanks; "long" keeps 27, 28 and 29, followed by seven
    // blanks.
    auto aged = a.aged(7, 10, 1);
    ASSERT_TRUE(aged);
    EXPECT_TRUE(aged->builtIn.series.at("blanks").values.empty());
    EXPECT_TRUE(aged->builtIn.series.at("old").values.empty());
    const auto& kept = aged->builtIn.series.at("long");
    ASSERT_EQ(kept.values.size(), 10u);
    EXPECT_EQ(kept.values.front(), 27);
    EXPECT_EQ(kept.firstAbsolute, 27);
}

} // namespace
