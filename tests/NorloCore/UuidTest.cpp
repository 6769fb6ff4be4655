/*
 * Checks identifiers in their text and random forms, and the strict field readers used on parsed
 * JSON. Identifier parsing accepts either letter case, writes upper case and reports bad text as
 * an empty optional. The field readers throw one error type for a missing or mistyped field, while
 * the parser of whole texts returns an empty optional instead of throwing.
 */
#include <random>
#include <set>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "NorloCore/JsonFields.h"
#include "NorloCore/Uuid.h"

using namespace norlo;

namespace {

TEST(UuidTest, TextRoundTripInUpperCase) {
    auto id = Uuid::parse("3f2504e0-4f89-11d3-9a0c-0305e82c3301");
    ASSERT_TRUE(id);
    EXPECT_EQ(id->toString(), "3F2504E0-4F89-11D3-9A0C-0305E82C3301");
    EXPECT_EQ(Uuid::parse(id->toString()), id);
    EXPECT_EQ(id->bytes[0], 0x3F);
    EXPECT_EQ(id->bytes[15], 0x01);
}

TEST(UuidTest, RefusesMalformedText) {
    // Several of these have the right length of 36, so a length check is not enough: a dash moved
    // by one place, underscores, braces and the digit G must each be refused.
    for (const char* bad :
         {"", "3F2504E0-4F89-11D3-9A0C-0305E82C330", "3F2504E0-4F89-11D3-9A0C-0305E82C33011",
          "3F2504E04F89-11D3-9A0C-0305E82C3301-", "3F2504E0-4F89-11D3-9A0C-0305E82C33G1",
          "{3F2504E0-4F89-11D3-9A0C-0305E82C33}", "3F2504E0_4F89_11D3_9A0C_0305E82C3301",
          " 3F2504E0-4F89-11D3-9A0C-0305E82C3301", "3F2504E-04F89-11D3-9A0C-0305E82C3301"}) {
        EXPECT_EQ(Uuid::parse(bad), std::nullopt) << bad;
    }
}

TEST(UuidTest, RandomIsVersionFour) {
    std::mt19937_64 generator(7); // NOLINT(bugprone-random-generator-seed): a fixed seed repeats the run
    std::set<Uuid> seen;
    for (int i = 0; i < 50; ++i) {
        // Odd rounds use the seeded generator and even rounds the default source, so both
        // overloads must set the same fixed bits.
        auto id = i % 2 ? Uuid::random(generator) : Uuid::random();
        auto text = id.toString();
        EXPECT_EQ(text[14], '4');
        // Index 19 holds the variant digit. Its top two bits are 1 and 0, which leaves 8, 9, A or
        // B.
        EXPECT_TRUE(text[19] == '8' || text[19] == '9' || text[19] == 'A' || text[19] == 'B') << text;
        seen.insert(id);
    }
    // A repeated identifier would collapse in the set and make it smaller than 50.
    EXPECT_EQ(seen.size(), 50u);
}

TEST(JsonFieldsTest, StrictTypes) {
    auto object = nlohmann::json::parse(
        R"({"n": 1.5, "i": 3, "u": 18446744073709551615, "f": 2.0, "b": true, "s": "x", "z": null, "a": []})");
    EXPECT_EQ(jsonNumber(object, "n"), 1.5);
    EXPECT_EQ(jsonNumber(object, "i"), 3);
    EXPECT_EQ(jsonInteger(object, "i"), 3);
    // A float with a whole value counts as an integer; 1.5 is refused below. The field "u" is 2^64
    // - 1, too large for a signed 64-bit integer, and must throw rather than wrap to -1.
    EXPECT_EQ(jsonInteger(object, "f"), 2);
    EXPECT_EQ(jsonString(object, "s"), "x");
    EXPECT_TRUE(jsonArray(object, "a").empty());
    EXPECT_TRUE(jsonHasValue(object, "s"));
    EXPECT_FALSE(jsonHasValue(object, "z"));
    EXPECT_FALSE(jsonHasValue(object, "missing"));

    EXPECT_THROW(jsonNumber(object, "b"), JsonFieldError);
    EXPECT_THROW(jsonNumber(object, "s"), JsonFieldError);
    EXPECT_THROW(jsonNumber(object, "z"), JsonFieldError);
    EXPECT_THROW(jsonNumber(object, "missing"), JsonFieldError);
    EXPECT_THROW(jsonInteger(object, "b"), JsonFieldError);
    EXPECT_THROW(jsonInteger(object, "n"), JsonFieldError);
    EXPECT_THROW(jsonInteger(object, "u"), JsonFieldError);
    EXPECT_THROW(jsonString(object, "i"), JsonFieldError);
    EXPECT_THROW(jsonArray(object, "s"), JsonFieldError);
    EXPECT_THROW(jsonField(nlohmann::json::array(), "n"), JsonFieldError);

    // JSON text cannot spell NaN, so the value is built in code to reach the check for finite
    // numbers.
    nlohmann::json nonFinite = {{"x", std::numeric_limits<double>::quiet_NaN()}};
    EXPECT_THROW(jsonNumber(nonFinite, "x"), JsonFieldError);
    EXPECT_THROW(requireFinite(std::numeric_limits<double>::infinity(), "speed"), JsonFieldError);
}

TEST(JsonFieldsTest, ParseTextNeverThrows) {
    EXPECT_TRUE(parseJsonText(R"([1, {"a": 2}])"));
    // 1e400 is well-formed JSON but overflows a double, and the last text is not valid UTF-8. Both
    // must end as an empty optional like the plain syntax errors.
    for (const char* bad : {"", "[1,", "{\"a\": 1e400}", "nul", "\xff\xfe"}) {
        EXPECT_EQ(parseJsonText(bad), std::nullopt) << bad;
    }
}

} // namespace
