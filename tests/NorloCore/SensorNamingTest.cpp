/*
 * Covers how sensors get their names and their groups. Names are held in English and translated by
 * SensorNaming::display when shown, so tests that compare shown text first fix the language with a
 * LanguageGuard. SensorGroups::of then sorts a sensor by its key and name, and SensorGroups::group
 * uses that to build the sections of a list. A sensor known by words alone has no real key, and
 * the last test checks that its first letters are not read as one.
 */
#include <gtest/gtest.h>

#include "NorloCore/SensorGroup.h"
#include "NorloCore/SensorNaming.h"
#include "support/LanguageGuard.h"

using namespace norlo;

namespace {

TEST(SensorNamingTest, DisplayInEnglishReadsLikeTheInput) {
    test::LanguageGuard english("en");
    // In English the result must equal the input for translatable names, bare keys and unknown
    // texts alike, so a mistake in taking a name apart and joining it again shows up here.
    const char* names[] = {"CPU core 3", "CPU performance core 10", "Fan 2", "CPU die", "Left fan", "TC0P",
                           "CPU core", "Some other program", "GPU cluster 1"};
    for (const char* n : names) {
        EXPECT_EQ(SensorNaming::display(n), n);
    }
}

TEST(SensorNamingTest, DisplayMatchesTheFirstFamilyAndFixedNames) {
    test::LanguageGuard german("de");
    // A family matches when its name is followed by a blank, and what comes after is carried over
    // untouched: "CPU sensor Tp1a" keeps "Tp1a". "Fancy sensor" begins with "Fan" but has no blank
    // there, so it is not translated.
    struct Case {
        const char* name;
        const char* shown;
    } cases[] = {
        {"CPU performance core 4", "CPU-Leistungskern 4"}, // family 1, never "CPU core"
        {"CPU core 3", "CPU-Kern 3"},
        {"CPU sensor Tp1a", "CPU-Sensor Tp1a"},
        {"Fan 2", "Lüfter 2"},
        {"Fan", "Lüfter"},             // the fixed name
        {"CPU core", "CPU core"},      // no blank after the family, not a fixed name
        {"Left fan", "Linker Lüfter"},
        {"TC0P", "TC0P"},              // a bare key comes back unchanged
        {"Fancy sensor", "Fancy sensor"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SensorNaming::display(c.name), c.shown) << c.name;
    }
    // The short form drops the noun for a fan named by its side, but keeps it for a numbered one,
    // where the number alone would say little.
    EXPECT_EQ(SensorNaming::shortFanDisplay("Left fan"), "Links");
    EXPECT_EQ(SensorNaming::shortFanDisplay("Fan 3"), "Lüfter 3");
}

TEST(SensorNamingTest, FanCanonicalNames) {
    // The arguments are the index and the number of fans. One fan needs no number, two become left
    // and right, and with two any index other than 0 counts as right, even 5. Other counts number
    // from one: index 2 of 3 is "Fan 3", and a count of 0 is handled the same way.
    EXPECT_EQ(SensorNaming::fanCanonical(0, 1), "Fan");
    EXPECT_EQ(SensorNaming::fanCanonical(0, 2), "Left fan");
    EXPECT_EQ(SensorNaming::fanCanonical(5, 2), "Right fan");
    EXPECT_EQ(SensorNaming::fanCanonical(0, 0), "Fan 1");
    EXPECT_EQ(SensorNaming::fanCanonical(2, 3), "Fan 3");
}

TEST(SensorGroupTest, ClassifiesByExceptionKeyThenName) {
    // Keys decide before names: first exact exceptions, then prefixes, then words in the name.
    // "TCMb" is "other" although both its prefix and its name point to the CPU. The "Xyz1" rows
    // use a key without a meaning, so that the name has to decide.
    struct Case {
        const char* key;
        const char* name;
        SensorGroup group;
    } cases[] = {
        {"TCMb", "CPU something", SensorGroup::other}, // exception before the "TC" prefix
        {"TCMz", "", SensorGroup::cpu},
        {"Tc0a", "", SensorGroup::cpu},
        {"TG0P", "", SensorGroup::gpu},
        {"TB1T", "", SensorGroup::battery},
        {"TZ01", "", SensorGroup::power},
        {"Xyz1", "Apple SoC thing", SensorGroup::cpu},  // "soc" in any case
        {"Xyz1", "Fin stack", SensorGroup::airflow},
        {"Xyz1", "Framework", SensorGroup::memory},     // "ram" inside a longer word
        {"Xyz1", "Mystery", SensorGroup::other},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SensorGroups::of(c.key, c.name), c.group) << c.key << " " << c.name;
    }
    // Parsing respects case, unlike the search for words in a name, and gives no value for text it
    // does not know.
    EXPECT_EQ(parseSensorGroup("airflow"), SensorGroup::airflow);
    EXPECT_EQ(parseSensorGroup("Airflow"), std::nullopt);
    test::LanguageGuard english("en");
    EXPECT_EQ(SensorGroups::label(SensorGroup::airflow), "Airflow & heatsinks");
}

TEST(SensorGroupTest, GroupsInDisplayOrderWithHottest) {
    struct Item {
        std::string key, name;
        double temp;
    };
    // The input order is enclosure, GPU, CPU, CPU on purpose, so the section order checked below
    // cannot come from the input.
    std::vector<Item> items = {{"Ts0P", "Palm rest", 30}, {"TG0P", "GPU die", 50}, {"Tp01", "CPU core 1", 60},
                               {"Tp02", "CPU core 2", 70}};
    auto sections = SensorGroups::group<Item>(
        items, [](const Item& i) { return i.key; }, [](const Item& i) { return i.name; },
        [](const Item& i) { return i.temp; });
    ASSERT_EQ(sections.size(), 3u);
    EXPECT_EQ(sections[0].group, SensorGroup::cpu);
    EXPECT_EQ(sections[0].readings.size(), 2u);
    // Inside a section the readings keep their input order: the 60 degree core stays ahead of the
    // 70 degree one, and the maximum is reported apart in hottest.
    EXPECT_EQ(sections[0].readings[0].name, "CPU core 1");
    EXPECT_EQ(sections[0].hottest, 70);
    EXPECT_EQ(sections[1].group, SensorGroup::gpu);
    EXPECT_EQ(sections[2].group, SensorGroup::enclosure);
    // Groups without a reading get no section, so an empty input gives an empty result.
    EXPECT_TRUE(SensorGroups::group<Item>(
                    {}, [](const Item& i) { return i.key; }, [](const Item& i) { return i.name; },
                    [](const Item& i) { return i.temp; })
                    .empty());
}

// A sensor the driver names in words carries that name as its key: the name alone groups it, whatever its
// first letters would mean as an SMC key; a short key equal to its name (a key no table names) stays a key.
TEST(SensorGroupTest, ASensorKnownByNameIsGroupedByThatName) {
    struct Case {
        const char* key;
        const char* name;
        bool nameOnly;
        SensorGroup group;
    } cases[] = {
        {"Thunderbolt Left Temperature", "Thunderbolt Left Temperature", true, SensorGroup::other},
        {"Temperature Sensor 3", "Temperature Sensor 3", true, SensorGroup::other},
        {"Battery Hotspot Temperature", "Battery Hotspot Temperature", true, SensorGroup::battery},
        {"SoC Die Temperature", "SoC Die Temperature", true, SensorGroup::cpu},
        {"TZ0P", "TZ0P", false, SensorGroup::power},
        {"TB0T", "Battery TS_MAX", false, SensorGroup::battery},
    };
    for (const auto& c : cases) {
        // Key and name being equal does not settle it: "TZ0P" has its key as its name and must
        // still be grouped by prefix.
        EXPECT_EQ(SensorNaming::isNameOnly(c.key, c.name), c.nameOnly) << c.key;
        EXPECT_EQ(SensorGroups::of(c.key, c.name), c.group) << c.key;
    }
}

} // namespace
