// The German table against the sources: every text handed to the lookup has a German entry.
#include <map>
#include <set>

#include <gtest/gtest.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "LookupTexts.h"
#include "NorloCore/Localization.h"
#include "NorloCore/SensorNaming.h"
#include "support/LanguageGuard.h"

using namespace norlo;

namespace {

// Texts that read the same in German and so have no entry: the product's name, hardware names and
// abbreviations German uses as they are, and units.
const std::set<std::string> sameInGerman = {
    "Norlo", "CPU", "GPU",  "SoC",    "SSD",    "\xE2\x80\x94 CPU", // names
    "L",     "R",                                                   // the notch's left and right shoulder
    "s",     "min", "%@ s", "%@ min", "MIN %@",                     // units
};

// True when nothing is left to translate once the placeholders are taken out ("→", "%@ · %@").
bool hasNoWords(const std::string& text) {
    // Filling with no arguments removes the placeholders, so "%@ · %@" leaves just the dot and
    // spaces.
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(Localization::fill(text, {}));
    // Steps by code point, not by UTF-16 unit, so a letter outside the basic plane is tested whole
    // instead of as two surrogates.
    for (int32_t i = 0; i < u.length(); i = u.moveIndex32(i, 1)) {
        if (u_isalpha(u.char32At(i))) {
            return false;
        }
    }
    return true;
}

// Walks the table to the entry with a null key that ends it. A null table counts as having no
// entry, so an unknown language gives false.
bool hasPlural(std::string_view language, const std::string& key) {
    for (const PluralEntry* e = Localization::pluralTable(language); e && e->key; ++e) {
        if (key == e->key) {
            return true;
        }
    }
    return false;
}

// Both directions of the table check use this one scan: texts without an entry, and entries
// without a text. A new source folder with lookups has to be added here, or its texts go unchecked
// and its entries are reported as unused.
std::vector<test::LookupText> sourceTexts() {
    const std::filesystem::path root(NORLO_SOURCE_DIR);
    return test::lookupTextsUnder({root / "NorloCore", root / "NorloSMC", root / "Norlo"});
}

TEST(LookupTextsTest, FindsTheTextsOfEachLookupAndNothingElse) {
    // The src delimiter lets the fixture hold a raw string of its own, whose )" would otherwise
    // end this literal early.
    const char* source = R"src(
        // L("in a comment") is not code
        /* nor L("in a block") */
        auto a = L("Plain");
        auto b = L("Joined " "halves");
        auto c = L(on ? "Yes" : "No");
        auto d = L("Value %@", {L("Inner"), "not a key"});
        auto e = L(labelFor("argument of another call"));
        auto f = settings.L("a member of something else");
        auto g = Lcount("%@ things", n);
        constexpr std::string_view h[] = {Lkey("Tabled"), "untabled"};
        auto i = L("Esc\xE2\x80\xA6 \u00FC \"q\"");
        char quote = '"'; auto j = L("After a quote");
        auto k = L(R"(Raw "text")");
    )src";
    std::vector<std::pair<std::string, std::string>> found;
    for (const auto& t : test::lookupTexts(source, "fixture.cpp")) {
        found.emplace_back(t.function, t.text);
    }
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"L", "Plain"},
        {"L", "Joined halves"},
        {"L", "Yes"},
        {"L", "No"},
        {"L", "Value %@"},
        {"L", "Inner"},
        {"Lcount", "%@ things"},
        {"Lkey", "Tabled"},
        {"L", "Esc\xE2\x80\xA6 \xC3\xBC \"q\""},
        {"L", "After a quote"},
        {"L", "Raw \"text\""},
    };
    EXPECT_EQ(found, expected);
    EXPECT_EQ(test::lookupTexts("\n\nx = L(\"Third\");", "f.cpp").at(0).where, "f.cpp:3");
}

TEST(StringTablesTest, EveryTextLookedUpHasAGermanEntry) {
    // Grouped by text, so one used in many places fails once and names the first place in sorted
    // order.
    std::map<std::string, std::set<std::string>> missing; // text -> where
    std::map<std::string, std::set<std::string>> missingPlural;
    size_t seen = 0;
    for (const auto& t : sourceTexts()) {
        ++seen;
        if (t.function == "Lcount") {
            // A count needs its forms in both languages, because English too has to choose between
            // singular and plural. Other texts need a German entry alone.
            if (!hasPlural("de", t.text) || !hasPlural("en", t.text)) {
                missingPlural[t.text].insert(t.where);
            }
        } else if (!Localization::lookup("de", t.text) && !sameInGerman.contains(t.text) &&
                   !hasNoWords(t.text)) {
            missing[t.text].insert(t.where);
        }
    }
    // Without this, a wrong source path would find no texts and the test would pass with nothing
    // checked.
    ASSERT_GT(seen, 0u) << "no lookups found under " << NORLO_SOURCE_DIR;
    for (const auto& [text, where] : missing) {
        ADD_FAILURE() << "no German entry for \"" << text << "\" (" << *where.begin()
                      << (where.size() > 1 ? " and more" : "") << ")";
    }
    for (const auto& [text, where] : missingPlural) {
        ADD_FAILURE() << "no English and German forms of the count \"" << text << "\" in Plurals.inc ("
                      << *where.begin() << ")";
    }
}

// An entry nothing looks up is a translation lost: its source text was reworded or went.
TEST(StringTablesTest, EveryGermanEntryIsLookedUpSomewhere) {
    std::set<std::string> used;
    for (const auto& t : sourceTexts()) {
        used.insert(t.text);
    }
    // These keys are put together at run time from a family name, so no literal for them stands in
    // the sources and the scan cannot find them.
    for (std::string_view family : SensorNaming::families) {
        used.insert(std::string(family) + " %@");
    }
    for (const StringEntry* e = Localization::table("de"); e->key; ++e) {
        EXPECT_TRUE(used.contains(e->key))
            << "the German entry for \"" << e->key << "\" is looked up nowhere";
    }
    for (const char* language : {"en", "de"}) {
        for (const PluralEntry* e = Localization::pluralTable(language); e->key; ++e) {
            EXPECT_TRUE(used.contains(e->key))
                << language << ": the count \"" << e->key << "\" is looked up nowhere";
        }
    }
}

// The scan does not see these composed keys, so the check for missing entries cannot cover them;
// they are looked up here one family at a time.
TEST(StringTablesTest, SensorNamesMadeFromAFamilyHaveGermanEntries) {
    for (std::string_view family : SensorNaming::families) {
        std::string key = std::string(family) + " %@";
        EXPECT_NE(Localization::lookup("de", key), nullptr) << key;
    }
}

TEST(StringTablesTest, EveryFormOfACountKeepsItsPlaceholders) {
    for (const char* language : {"en", "de"}) {
        for (const PluralEntry* e = Localization::pluralTable(language); e->key; ++e) {
            auto places = Localization::placeholders(e->key);
            // Sorted because a translation may put its placeholders in another order. Their number
            // and kind must still match: a key with two needs two in the singular form as well as
            // in the plural.
            std::sort(places.begin(), places.end());
            for (const char* form : {e->one, e->other}) {
                auto formPlaces = Localization::placeholders(form);
                std::sort(formPlaces.begin(), formPlaces.end());
                EXPECT_EQ(formPlaces, places) << language << ": \"" << e->key << "\" -> \"" << form << "\"";
            }
        }
    }
}

TEST(StringTablesTest, ACountChoosesItsFormInEachLanguage) {
    struct Case {
        const char* language;
        long long count;
        const char* text;
    } cases[] = {
        {"en", 1, "1 sensor"}, {"en", 0, "0 sensors"},  {"en", 2, "2 sensors"},    {"en", -1, "-1 sensors"},
        {"de", 1, "1 Sensor"}, {"de", 0, "0 Sensoren"}, {"de", 21, "21 Sensoren"},
    };
    // Just 1 takes the singular: 0, -1 and 21 all take the plural in the languages tried.
    for (const auto& c : cases) {
        test::LanguageGuard language(c.language);
        EXPECT_EQ(Lcount("%@ sensors", c.count), c.text) << c.language << " " << c.count;
    }
    test::LanguageGuard german("de");
    // The count of 1 picks the form, while the listed arguments fill the places, so the first
    // place shows 0.
    EXPECT_EQ(Lcount("%@ of %@ sensors", 1, {"0", "1"}), "0 von 1 Sensor");
    // A key without an entry is used as its own text, with the count filled in and no choice of
    // form, hence "1 items" even in German.
    EXPECT_EQ(Lcount("A count nobody translated: %@ items", 1), "A count nobody translated: 1 items");
}

} // namespace
