/*
 * Covers user-defined charts: building them from sensor keys, storing them as JSON, naming them,
 * choosing their colour slot and reducing several sensor values to one. Construction and decoding
 * both drop repeated keys, while a later assignment to the key list does not. Decoding is strict
 * about types but lenient about absent optional fields, and a list keeps its good records when one
 * fails. The numeric helpers work on finite values only and answer NaN when there are none.
 */
#include <gtest/gtest.h>

#include "NorloCore/CustomChart.h"
#include "support/LanguageGuard.h"
#include "support/Numbers.h"

#include <cmath>
#include <limits>

using namespace norlo;

namespace {

using test::nan;

// Builds a predictable id with n in its last byte, so ids differ for n from 0 to 255 and equal n
// gives equal ids.
Uuid idOf(int n) {
    std::array<std::uint8_t, 16> bytes{};
    bytes[15] = std::uint8_t(n);
    return Uuid{bytes};
}

// Charts made without an explicit id share id 1, so tests that compare or count distinct charts
// pass their own.
CustomChart chart(const std::vector<std::string>& keys, ChartReading reading = ChartReading::average,
                  std::string name = "", std::int64_t palette = 0, int id = 1) {
    return CustomChart(idOf(id), std::move(name), keys, reading, palette);
}

TEST(CustomChartTest, KeysAreDeduplicatedThenLimitedToEight) {
    // The second "A" goes before the limit is applied, which leaves room for "H"; cutting to eight
    // first would have ended the list at "G".
    auto c = chart({"A", "B", "A", "C", "D", "E", "F", "G", "H", "I"});
    EXPECT_EQ(c.keys, (std::vector<std::string>{"A", "B", "C", "D", "E", "F", "G", "H"}));
    // Assigning later stores the list as given.
    c.keys = {"A", "A"};
    EXPECT_EQ(c.keys.size(), 2u);
}

TEST(CustomChartTest, JsonRoundTripWritesAllFieldsWithUpperCaseId) {
    auto c = chart({"TC0P", "Tp01"}, ChartReading::median, "Die", -3);
    auto json = c.toJson();
    EXPECT_EQ(json.size(), 5u);
    EXPECT_EQ(json["id"], "00000000-0000-0000-0000-000000000001");
    EXPECT_EQ(json["reading"], "median");
    EXPECT_EQ(json["paletteIndex"], -3);
    // Going through dump() and parse() proves the text form, not just the in-memory JSON value.
    EXPECT_EQ(CustomChart::fromJson(nlohmann::json::parse(json.dump())), c);
}

TEST(CustomChartTest, DecodingFallsBackForOptionalFields) {
    // The lower-case id is accepted and the unknown member "extra" is ignored.
    auto minimal = CustomChart::fromJson(
        nlohmann::json::parse(R"({"id":"6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b","keys":["TC0P"],"extra":1})"));
    ASSERT_TRUE(minimal);
    EXPECT_EQ(minimal->name, "");
    EXPECT_EQ(minimal->reading, ChartReading::average);
    EXPECT_EQ(minimal->paletteIndex, 0);

    // An unknown reading that is text falls back to the average, and null counts as absent for the
    // name and the palette index.
    auto unknownReading = CustomChart::fromJson(nlohmann::json::parse(
        R"({"id":"6F1C2A3B-4D5E-4F60-8A7B-9C0D1E2F3A4B","keys":["A","A","B"],"reading":"mode",
            "name":null,"paletteIndex":null})"));
    ASSERT_TRUE(unknownReading);
    EXPECT_EQ(unknownReading->reading, ChartReading::average);
    EXPECT_EQ(unknownReading->keys, (std::vector<std::string>{"A", "B"}));
}

TEST(CustomChartTest, DecodingFailsOnMissingRequiredFieldsAndWrongTypes) {
    const char* id = R"("id":"6F1C2A3B-4D5E-4F60-8A7B-9C0D1E2F3A4B")";
    // From the fourth row on, the id is valid, so those records can fail only for the reason under
    // test. The palette index is not converted from a Boolean, a fraction or text, and
    // 18446744073709551615 does not fit a signed 64-bit integer.
    std::vector<std::string> bad = {
        R"({"keys":["A"]})",                                     // no id
        R"({"id":"not-a-uuid","keys":["A"]})",                   // malformed id
        R"({"id":7,"keys":["A"]})",                              // id of the wrong type
        std::string("{") + id + "}",                             // no keys
        std::string("{") + id + R"(,"keys":"A"})",               // keys not an array
        std::string("{") + id + R"(,"keys":["A",3]})",           // a key that is not text
        std::string("{") + id + R"(,"keys":["A"],"name":5})",    // name of the wrong type
        std::string("{") + id + R"(,"keys":["A"],"reading":1})", // reading not text: no fallback
        std::string("{") + id + R"(,"keys":["A"],"paletteIndex":true})",
        std::string("{") + id + R"(,"keys":["A"],"paletteIndex":1.5})",
        std::string("{") + id + R"(,"keys":["A"],"paletteIndex":"1"})",
        std::string("{") + id + R"(,"keys":["A"],"paletteIndex":18446744073709551615})",
        R"([1,2])",
    };
    for (const auto& text : bad) {
        EXPECT_FALSE(CustomChart::fromJson(nlohmann::json::parse(text))) << text;
    }
}

TEST(CustomChartTest, ListDecodingKeepsTheGoodRecords) {
    auto good1 = chart({"A"}, ChartReading::max, "one", 1, 1);
    auto good2 = chart({"B", "C"}, ChartReading::min, "two", 2, 2);
    auto array = CustomChart::toJsonArray({good1, good2});
    // The broken record sits between the good ones, so a decoder that stopped at the first failure
    // would lose good2.
    array.insert(array.begin() + 1, nlohmann::json{{"id", "broken"}, {"keys", {"A"}}});

    auto decoded = CustomChart::decodeListText(array.dump());
    EXPECT_TRUE(decoded.isArray);
    EXPECT_EQ(decoded.failed, 1u);
    EXPECT_FALSE(decoded.complete());
    EXPECT_EQ(decoded.charts, (std::vector<CustomChart>{good1, good2}));

    auto clean = CustomChart::decodeList(CustomChart::toJsonArray({good1}));
    EXPECT_TRUE(clean.complete());

    // The inputs mix text that does not parse, such as the out-of-range 1e400, with valid JSON
    // that is not an array; both end in the same result without an exception.
    for (std::string_view text : {"", "{", "[1,", "{\"a\":1}", "1e400", "null"}) {
        auto notList = CustomChart::decodeListText(text);
        EXPECT_FALSE(notList.isArray) << text;
        EXPECT_TRUE(notList.charts.empty());
    }
}

TEST(CustomChartTest, TitleFallsBackFromNameToKeyToReduction) {
    test::LanguageGuard english("en");
    std::map<std::string, std::string> names{{"TC0P", "CPU proximity"}};
    EXPECT_EQ(chart({"TC0P"}, ChartReading::average, " \tMy chart\t ").title(names), "My chart");
    EXPECT_EQ(chart({"TC0P"}).title(names), "CPU proximity");
    // A name of blanks counts as no name, and a key without an entry in the map stands for itself.
    EXPECT_EQ(chart({"Tx9z"}, ChartReading::average, "  ").title(names), "Tx9z");
    EXPECT_EQ(chart({"A", "B", "C"}, ChartReading::max).title(names), "Hottest of 3 sensors");
    EXPECT_EQ(chart({}).title(names), "No sensors chosen");
    // With a single key there is nothing to reduce, so there is no reduction text.
    EXPECT_FALSE(chart({"A"}).reduction());
    EXPECT_EQ(chart({"A", "B"}, ChartReading::min).reduction(), "Coolest of 2 sensors");
    EXPECT_EQ(chart({"A", "B"}, ChartReading::median).reduction(), "Median of 2 sensors");
    EXPECT_EQ(chart({"A", "B"}).reduction(), "Average of 2 sensors");
}

TEST(CustomChartTest, TitleAndLabelsAreLocalised) {
    test::LanguageGuard german("de");
    EXPECT_EQ(chart({"A", "B", "C"}).title({}), "Mittelwert von 3 Sensoren");
    EXPECT_EQ(ChartReadings::label(ChartReading::average), "Mittelwert");
    EXPECT_EQ(chart({}).title({}), "Keine Sensoren gewählt");
}

TEST(CustomChartTest, NextPaletteIndex) {
    // Taken indices are mapped to slots from 0 to count - 1 and the lowest free slot wins: {0, 2}
    // of 4 gives 1. When all slots are taken, the one after the last entry's slot is used: -3 of 4
    // is slot 1, so the result is 2. A count of zero or less gives 0. The largest integer is odd,
    // hence slot 1 of 2; adding one before the reduction would overflow.
    struct Case {
        std::vector<std::int64_t> taken;
        std::int64_t count;
        std::int64_t expected;
    } cases[] = {
        {{0, 2}, 4, 1},
        {{0, 1, 2, 3}, 4, 0},
        {{2, 0, 1}, 3, 2},
        {{-1}, 4, 0}, // -1 is slot 3
        {{}, 0, 0},
        {{5}, -2, 0},
        // All taken and the last one negative: the plain % would give -2.
        {{0, 1, 2, 3, -3}, 4, 2},
        {{0, 1, 2, 3, -1}, 4, 0},
        {{0, std::numeric_limits<std::int64_t>::max()}, 2, 0},
        {{std::numeric_limits<std::int64_t>::min(), 1}, 2, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(nextPaletteIndex(c.taken, c.count), c.expected) << c.taken.size() << " / " << c.count;
    }
}

TEST(CustomChartTest, AggregateIgnoresNonFiniteValues) {
    std::vector<double> sample = {nan, 70, 50};
    EXPECT_EQ(aggregate(sample, ChartReading::average), 60);
    EXPECT_EQ(aggregate(sample, ChartReading::max), 70);
    EXPECT_EQ(aggregate(sample, ChartReading::min), 50);
    EXPECT_EQ(aggregate(sample, ChartReading::median), 60);
    // An even number of values takes the mean of the middle two, (50 + 60) / 2 = 55.
    EXPECT_EQ(aggregate({40, 50, 60, 90}, ChartReading::median), 55);
    EXPECT_EQ(aggregate({std::numeric_limits<double>::infinity(), 42}, ChartReading::max), 42);
    for (ChartReading r : ChartReadings::allCases) {
        EXPECT_TRUE(std::isnan(aggregate({nan}, r)));
        EXPECT_TRUE(std::isnan(aggregate({}, r)));
    }
}

TEST(CustomChartTest, ReducedWorksInPlaceOnThePrefix) {
    std::vector<double> scratch = {nan, 90, 10, 50, 1000};
    // The count of 4 keeps 1000 out; of the prefix, 10, 50 and 90 are finite, and 50 is the middle
    // one. Callers must not rely on the order of the prefix afterwards.
    EXPECT_EQ(reduced(scratch, 4, ChartReading::median), 50);
    // Finite values moved to the front and sorted there; the tail beyond count is untouched.
    EXPECT_EQ(scratch[0], 10);
    EXPECT_EQ(scratch[1], 50);
    EXPECT_EQ(scratch[2], 90);
    EXPECT_EQ(scratch[4], 1000);
    EXPECT_TRUE(std::isnan(reduced(scratch, 0, ChartReading::max)));
}

TEST(CustomChartTest, TrackedKeysAndClamping) {
    // "B" is used by both charts but appears once, as the result is a set.
    EXPECT_EQ(trackedKeys({chart({"A", "B"}), chart({"B", "C"})}), (std::set<std::string>{"A", "B", "C"}));
    EXPECT_TRUE(trackedKeys({}).empty());
    std::vector<CustomChart> seven;
    // The loop index becomes the id, so the check below can tell that the first six charts, ids 0
    // to 5, are kept and the seventh is dropped.
    for (int i = 0; i < 7; ++i) {
        seven.push_back(chart({"A"}, ChartReading::average, "", 0, i));
    }
    auto kept = clampedCharts(seven);
    ASSERT_EQ(kept.size(), 6u);
    EXPECT_EQ(kept.back().id, idOf(5));
}

} // namespace
