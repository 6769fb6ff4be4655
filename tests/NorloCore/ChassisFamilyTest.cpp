/*
 * Checks how a machine identifier and a fan count are turned into a chassis family, and how family
 * names are read. Resolution needs both a known identifier and a fan count that fits the family,
 * and falls back to neutral otherwise, while an explicit override skips both checks. Two name
 * readers are covered separately: the strict one for raw values, and the one for selection, which
 * also takes aliases.
 */
#include <gtest/gtest.h>

#include "NorloCore/ChassisFamily.h"
#include "NorloCore/ChassisSelection.h"

using namespace norlo;

namespace {

using enum ChassisFamily;

// The count can veto a known identifier: "Mac14,2" is a laptop with 0 or 2 fans, but neutral with
// 3 or -1. Surrounding whitespace is ignored, while case and trailing characters count, so
// "mac14,2" and "Mac14,2x" are both neutral.
TEST(ChassisFamilyTest, ResolvesIdentifierAndFanCount) {
    struct Case {
        std::optional<std::string> identifier;
        int fans;
        ChassisFamily family;
    } cases[] = {
        {"Mac14,2", 0, laptop}, // a fanless notebook
        {"Mac14,2", 2, laptop},         {"Mac14,2", 3, neutral},
        {"Mac14,3", 1, miniSection},    {"Mac14,3", 0, neutral},
        {"Mac13,1", 2, studioSection},  {"Mac13,1", 1, neutral},
        {"Mac15,4", 1, imacChin},       {"Mac15,4", 2, imacChin},
        {"Mac15,4", 0, neutral},        {"Mac16,5", 2, laptop},
        {"Mac16,11", 1, miniSection},   {"Mac16,9", 2, studioSection},
        {"Mac16,3", 1, imacChin},       {"MacBookPro18,3", 2, laptop}, // by prefix
        {"MacBookAir10,1", 0, laptop},  {"MacBook10,1", 1, laptop},
        {"Macmini9,1", 1, miniSection}, {"iMac21,1", 1, imacChin},
        {"iMacPro1,1", 2, imacChin},    {" Mac14,2\n", 2, laptop}, // trimmed
        {"mac14,2", 2, neutral},                                   // case-sensitive
        {"Mac14,8", 0, neutral},        {"Mac14,8", 2, neutral},
        {"MacPro7,1", 2, neutral},      {"Mac14,2x", 2, neutral}, // exact, not by prefix
        {"Mac99,1", 1, neutral},        {"", 2, neutral},
        {" \t\n", 1, neutral},          {std::nullopt, 0, neutral},
        {std::nullopt, 2, neutral},     {"Mac14,2", -1, neutral},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ChassisFamilyRules::resolve(c.identifier, c.fans), c.family)
            << c.identifier.value_or("(none)") << " with " << c.fans;
    }
}

// An override wins over a count that the family would normally reject, such as studioSection with
// 0 fans, and needs no identifier at all.
TEST(ChassisFamilyTest, OverrideIsReturnedUnchecked) {
    for (ChassisFamily f : ChassisFamilies::allCases) {
        EXPECT_EQ(ChassisFamilyRules::resolve("Mac14,2", 0, f), f);
        EXPECT_EQ(ChassisFamilyRules::resolve(std::nullopt, 7, f), f);
    }
    EXPECT_EQ(ChassisFamilyRules::resolve("Mac14,2", 0, studioSection), studioSection);
}

// Each raw name must read back to the same family, with exact spelling and case. The ranges
// include both ends: laptop's 0 to 2 is why 3 fans resolve to neutral. Neutral has no range, so
// callers must handle an unset result.
TEST(ChassisFamilyTest, RawValuesAndFanRanges) {
    for (ChassisFamily f : ChassisFamilies::allCases) {
        EXPECT_EQ(parseChassisFamily(toString(f)), f);
    }
    EXPECT_EQ(parseChassisFamily("Laptop"), std::nullopt);
    EXPECT_EQ(parseChassisFamily("imacchin"), std::nullopt);
    EXPECT_EQ(parseChassisFamily(""), std::nullopt);
    EXPECT_EQ(expectedFanCounts(laptop), (FanCountRange{0, 2}));
    EXPECT_EQ(expectedFanCounts(imacChin), (FanCountRange{1, 2}));
    EXPECT_EQ(expectedFanCounts(miniSection), (FanCountRange{1, 1}));
    EXPECT_EQ(expectedFanCounts(studioSection), (FanCountRange{2, 2}));
    EXPECT_EQ(expectedFanCounts(neutral), std::nullopt);
}

// Matching is exact and expects lower case, so "MBP" and " mini" give nothing. The raw names are
// accepted in lower-cased form too: "imacchin" works here although parseChassisFamily refuses it.
// An unset result means no particular family was named, as for "" and "all", and differs from
// choosing neutral.
TEST(ChassisFamilyTest, SelectionNamesAndAliases) {
    struct Case {
        const char* name;
        std::optional<ChassisFamily> family;
    } cases[] = {
        {"", std::nullopt},
        {"laptop", laptop},
        {"macbook", laptop},
        {"mbp", laptop},
        {"air", laptop},
        {"imac", imacChin},
        {"imacchin", imacChin},
        {"chin", imacChin},
        {"mini", miniSection},
        {"macmini", miniSection},
        {"minisection", miniSection},
        {"studio", studioSection},
        {"macstudio", studioSection},
        {"studioplan", studioSection},
        {"studiosection", studioSection}, // by the raw name, lower-cased
        {"neutral", neutral},
        {"unknown", neutral},
        {"generic", neutral},
        {"MBP", std::nullopt}, // callers lower-case first
        {" mini", std::nullopt},
        {"mac-mini", std::nullopt},
        {"Mac14,2", std::nullopt},
        {"all", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ChassisSelection::family(c.name), c.family) << c.name;
    }
}

} // namespace
