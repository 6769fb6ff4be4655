/*
 * Checks how user-supplied text is turned into a chassis choice. The request path is lenient: it
 * trims blanks and tabs, ignores case, and answers with an "all" flag or one family, or with
 * neither when the text is unknown. The family lookup below it takes a name as is, so callers with
 * raw text have to normalise it first.
 */
#include "NorloCore/ChassisSelection.h"

#include <gtest/gtest.h>

namespace norlo {
namespace {

TEST(ChassisSelectionTest, EnvironmentRequests) {
    using R = ChassisSelection::Request;
    struct Case {
        const char* raw;
        R expected;
    };
    const Case cases[] = {
        {"all", {true, std::nullopt}},
        {"  ALL\t", {true, std::nullopt}},
        {"\tAll ", {true, std::nullopt}},
        {"all\n", {false, std::nullopt}}, // line breaks are not trimmed
        {"MBP", {false, ChassisFamily::laptop}},
        {" mbp ", {false, ChassisFamily::laptop}},
        {"studioSection", {false, ChassisFamily::studioSection}},
        {"STUDIOSECTION", {false, ChassisFamily::studioSection}},
        {"sTuDiOsEcTiOn", {false, ChassisFamily::studioSection}},
        {"mac-mini", {false, std::nullopt}},
        {"MacBookPro18,3", {false, std::nullopt}},
        {"", {false, std::nullopt}},
        {"   ", {false, std::nullopt}},
    };
    for (const auto& k : cases) {
        // The quotes around the raw text make blanks and tabs visible in a failure message.
        EXPECT_EQ(ChassisSelection::request(k.raw), k.expected) << '"' << k.raw << '"';
    }
}

TEST(ChassisSelectionTest, FamilyNamesAreExactAndLowerCase) {
    // "chin" and "imacchin" lead to the same family.
    EXPECT_EQ(ChassisSelection::family("chin"), ChassisFamily::imacChin);
    EXPECT_EQ(ChassisSelection::family("Chin"), std::nullopt);
    EXPECT_EQ(ChassisSelection::family("MBP"), std::nullopt);
    EXPECT_EQ(ChassisSelection::family(" mbp"), std::nullopt);
    EXPECT_EQ(ChassisSelection::family("imacchin"), ChassisFamily::imacChin);
    EXPECT_EQ(ChassisSelection::normalizedName(" \tMiNi\t "), "mini");
}

} // namespace
} // namespace norlo
