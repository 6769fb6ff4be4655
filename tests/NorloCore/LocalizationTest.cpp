/*
 * Checks text lookup by language, placeholder filling, the German table's consistency and the
 * language menu. The language in force is state shared by the whole process, so tests that depend
 * on it set it through a LanguageGuard in a scope of its own. The table tests walk the entries
 * directly and need no guard.
 */
#include <algorithm>

#include <gtest/gtest.h>

#include "NorloCore/LanguageChoice.h"
#include "NorloCore/Localization.h"
#include "support/LanguageGuard.h"

using namespace norlo;

namespace {

TEST(LocalizationTest, LooksUpTheChosenLanguageThenEnglish) {
    {
        test::LanguageGuard german("de");
        EXPECT_EQ(L("Left fan"), "Linker Lüfter");
        EXPECT_EQ(L("CPU core %@", {"7"}), "CPU-Kern 7");
        // A text without an entry falls back to the key itself, with its placeholders still
        // filled.
        EXPECT_EQ(L("Not in any table: %@ of %@", {"1", "2"}), "Not in any table: 1 of 2");
        EXPECT_EQ(Localization::locale(), "de");
    }
    test::LanguageGuard english("en");
    EXPECT_EQ(L("Left fan"), "Left fan");
}

// One English word, two German ones: the key's context tells them apart and never shows.
TEST(LocalizationTest, AContextSeparatesTextsThatReadAlikeInEnglish) {
    // The context ends at \x04. Splitting the literal there closes the hex escape, which would
    // otherwise take in any hex digits that begin the text.
    const char* draw = "estimated draw\x04"
                       "Power";
    {
        test::LanguageGuard german("de");
        EXPECT_EQ(L(draw), "Leistung");
        EXPECT_EQ(L("Power"), "Stromversorgung");
        EXPECT_EQ(L("nowhere\x04"
                    "Untranslated %@",
                    {"1"}),
                  "Untranslated 1");
    }
    test::LanguageGuard english("en");
    EXPECT_EQ(L(draw), "Power");
    EXPECT_EQ(L("Power"), "Power");
}

TEST(LocalizationTest, TagWithoutTableKeepsTextsButSetsTheLocale) {
    test::LanguageGuard french("fr");
    EXPECT_EQ(Localization::locale(), "fr");
    EXPECT_NE(Localization::bundle(), "fr");
}

// A number such as %2$@ picks its argument by position, counted from 1; %% gives one percent sign,
// and a placeholder without an argument becomes empty.
TEST(LocalizationTest, FillsOrderedAndPositionalPlaceholders) {
    EXPECT_EQ(Localization::fill("%@ and %@", {"a", "b"}), "a and b");
    EXPECT_EQ(Localization::fill("%2$@ before %1$@", {"a", "b"}), "b before a");
    EXPECT_EQ(Localization::fill("100%% of %@", {"x"}), "100% of x");
    EXPECT_EQ(Localization::fill("%@ %@", {"only"}), "only ");
    EXPECT_EQ(Localization::placeholders("%2$@ x %1$@"), (std::vector<int>{2, 1}));
}

TEST(LocalizationTest, EveryGermanEntryKeepsItsKeysPlaceholders) {
    // The table ends at an entry whose key is null.
    for (const StringEntry* e = Localization::table("de"); e->key; ++e) {
        auto keyPlaces = Localization::placeholders(e->key);
        auto valuePlaces = Localization::placeholders(e->value);
        // Sorting lets a translation change the word order: {2, 1} and {1, 2} match, but a lost or
        // extra placeholder does not.
        std::sort(keyPlaces.begin(), keyPlaces.end());
        std::sort(valuePlaces.begin(), valuePlaces.end());
        EXPECT_EQ(keyPlaces, valuePlaces) << "\"" << e->key << "\" -> \"" << e->value << "\"";
    }
}

TEST(LocalizationTest, GermanTableHasNoDuplicateKeys) {
    std::vector<std::string> keys;
    for (const StringEntry* e = Localization::table("de"); e->key; ++e) {
        keys.emplace_back(e->key);
    }
    std::sort(keys.begin(), keys.end());
    auto dup = std::adjacent_find(keys.begin(), keys.end());
    // Sorting has put equal keys side by side. The message checks for end() first, because it must
    // not be dereferenced when no duplicate exists.
    EXPECT_EQ(dup, keys.end()) << "duplicate key: " << (dup == keys.end() ? "" : *dup);
}

TEST(LanguageChoiceTest, EndonymsMenuAndResolve) {
    EXPECT_EQ(LanguageChoice::endonym("de"), "Deutsch");
    EXPECT_EQ(LanguageChoice::endonym("en"), "English");
    // An unknown tag is shown as itself with a capital first letter.
    EXPECT_EQ(LanguageChoice::endonym("qqq"), "Qqq");

    auto menu = LanguageChoice::menu({"en", "de", "fr"}, "System");
    ASSERT_EQ(menu.size(), 4u);
    EXPECT_EQ(menu[0].id(), "system");
    EXPECT_EQ(menu[0].name, "System");
    EXPECT_EQ(menu[1].name, "Deutsch"); // ordered by their own names, not tags
    EXPECT_EQ(menu[2].name, "English");
    EXPECT_EQ(menu[3].name, "Français");

    EXPECT_EQ(LanguageChoice::resolve(std::string("de"), {"en", "de"}), "de");
    // Tags match by exact case, and no match gives nullopt.
    EXPECT_EQ(LanguageChoice::resolve(std::string("DE"), {"en", "de"}), std::nullopt);
    EXPECT_EQ(LanguageChoice::resolve(std::nullopt, {"en", "de"}), std::nullopt);
}

} // namespace
