/*
 * Follows temperature sensors from discovery to live use. SensorVetting first judges the samples
 * taken for a key, then SensorInventory::build names the accepted keys and folds runs of
 * neighbouring keys into chunks with one primary sensor each. After that a SensorVetting::Live
 * object filters every new reading, and it keeps state per key, so the order of the accept calls
 * matters. A catalogue fixture checks naming, primary flags and grouping together; the other tests
 * take the rules one by one.
 */
#include <gtest/gtest.h>

#include "NorloCore/SensorGroup.h"
#include "NorloCore/SensorInventory.h"

#include <cmath>
#include <fstream>
#include <map>

#include <nlohmann/json.hpp>

using namespace norlo;

namespace {

// The real fan service's naming: known keys, else a family by prefix and the rest of the key.
std::string humanName(const std::string& key) {
    // Searched before the prefixes, so "TC0D" becomes "CPU die" and not "CPU sensor 0D".
    static const std::map<std::string, std::string> known = {
        {"TC0D", "CPU die"},           {"TC0P", "CPU proximity"},  {"TC0E", "CPU die average"},
        {"TCMz", "CPU hottest core"},  {"TG0D", "GPU die"},        {"TG0P", "GPU proximity"},
        {"Tm0P", "Memory proximity"},  {"TB0T", "Battery TS_MAX"}, {"Ts0P", "Palm rest"},
        {"TaLP", "Airflow left"},      {"TaRP", "Airflow right"},  {"TH0x", "SSD controller"},
        {"TW0P", "Wireless proximity"}};
    static const std::pair<const char*, const char*> prefixes[] = {
        {"Tp", "CPU sensor"},     {"TC", "CPU sensor"},     {"Tc", "CPU sensor"},     {"Te", "CPU sensor"},
        {"Tg", "GPU sensor"},     {"TG", "GPU sensor"},     {"Tm", "Memory sensor"},  {"TM", "Memory sensor"},
        {"TH", "Storage sensor"}, {"TB", "Battery sensor"}, {"Ta", "Airflow sensor"}, {"Ts", "Skin sensor"},
        {"TP", "Power sensor"}};
    if (auto it = known.find(key); it != known.end()) {
        return it->second;
    }
    // The comparison respects case: "Tp" is a CPU family, "TP" a power one. Each prefix has two
    // letters, which is why substr(2) leaves the rest of the key: "Tp1a" becomes "CPU sensor 1a".
    for (const auto& [prefix, family] : prefixes) {
        if (key.starts_with(prefix)) {
            return std::string(family) + " " + key.substr(2);
        }
    }
    return key;
}

// The "n:" mark lets a test tell a name that came from this callback from one that build made up
// itself, such as "CPU core 1".
std::string namedByKey(const std::string& key) {
    return "n:" + key;
}

std::vector<SensorInventory::Sampled> sampled(std::initializer_list<const char*> keys, double value = 50) {
    std::vector<SensorInventory::Sampled> out;
    for (const char* k : keys) {
        // Three equal samples would pass for a set point under some key prefixes, for example
        // "Tf", so keys given to this helper should come from other families.
        out.push_back({k, {value, value, value}});
    }
    return out;
}

TEST(SensorInventoryTest, CatalogueFixtureGivesTheExpectedNamesAndGroups) {
    std::ifstream in(std::string(NORLO_TEST_DATA) + "/sensors/catalogue.json");
    auto doc = nlohmann::json::parse(in);
    std::vector<SensorInventory::Sampled> entries;
    for (const auto& k : doc["keys"]) {
        entries.push_back({k["key"], k["samples"].get<std::vector<double>>()});
    }
    // Guards against a fixture that has shrunk to little or nothing, with which the comparisons
    // below would pass without checking much.
    ASSERT_GE(entries.size(), 30u);
    auto specs = SensorInventory::build(entries, humanName, doc["coreCount"].get<int>());
    const auto& expected = doc["expected"];
    // Must stop the test on a mismatch, since the loop uses one index for both lists.
    ASSERT_EQ(specs.size(), expected.size());
    for (std::size_t i = 0; i < specs.size(); ++i) {
        const auto& e = expected[i];
        EXPECT_EQ(specs[i], (SensorSpec{e["key"], e["name"], e["primary"]})) << i;
        // The group is worked out from the name that build settled on, so a sensor renamed to a
        // CPU core is also checked for landing in the right group.
        EXPECT_EQ(toString(SensorGroups::of(specs[i].key, specs[i].name)), e["group"].get<std::string>())
            << specs[i].key;
    }
}

TEST(SensorInventoryTest, PlausibilityAndSetPoints) {
    // Both ends of the range, 10 and 110, count as plausible; NaN does not.
    EXPECT_TRUE(SensorVetting::isPlausible(10));
    EXPECT_TRUE(SensorVetting::isPlausible(110));
    EXPECT_FALSE(SensorVetting::isPlausible(9.99));
    EXPECT_FALSE(SensorVetting::isPlausible(110.01));
    EXPECT_FALSE(SensorVetting::isPlausible(std::nan("")));

    // A set point is a fixed target and no measurement. It takes a matching key and at least three
    // equal samples: 40 three times counts for "Tf04", but two samples are too few, a steady 40.5
    // does not count, and "Tp04" is not such a key.
    EXPECT_TRUE(SensorVetting::isSetpoint("Tf04", {40, 40, 40}));
    EXPECT_TRUE(SensorVetting::isSetpoint("TVD0", {40, 40, 40, 40}));
    EXPECT_FALSE(SensorVetting::isSetpoint("Tf04", {40, 40}));
    EXPECT_FALSE(SensorVetting::isSetpoint("Tf04", {40.5, 40.5, 40.5}));
    EXPECT_FALSE(SensorVetting::isSetpoint("Tf04", {40, 40, 41}));
    EXPECT_FALSE(SensorVetting::isSetpoint("Tp04", {40, 40, 40}));

    // A key needs at least one sample, and a single implausible one is enough to refuse it: 45
    // does not make up for 130. The last line shows the cost of few samples: with two, a possible
    // set point still gets in.
    EXPECT_FALSE(SensorVetting::accepts("Tp01", {}));
    EXPECT_FALSE(SensorVetting::accepts("Tp01", {45, 130}));
    EXPECT_FALSE(SensorVetting::accepts("Tf04", {40, 40, 40}));
    EXPECT_TRUE(SensorVetting::accepts("Tf04", {40, 40}));
}

TEST(SensorInventoryTest, Slots) {
    // The last two characters are read as a base-62 number with the digits 0-9, A-Z, a-z, so that
    // neighbouring keys differ by one. "0D" is 0 * 62 + 13 = 13, "z0" is 61 * 62 + 0 = 3782.
    EXPECT_EQ(SensorInventory::slot("Tp0D"), 13);
    EXPECT_EQ(SensorInventory::slot("Tpz0"), 61 * 62);
    EXPECT_EQ(SensorInventory::slot("Tp09"), 9);
    EXPECT_EQ(SensorInventory::slot("TpZZ"), 35 * 62 + 35);
    // No slot without exactly four characters, a known start and two base-62 digits. The last key
    // does have four bytes, but two of them belong to an accented letter.
    EXPECT_FALSE(SensorInventory::slot("Tp0"));
    EXPECT_FALSE(SensorInventory::slot("Tp0AB"));
    EXPECT_FALSE(SensorInventory::slot("Xp0A"));
    EXPECT_FALSE(SensorInventory::slot("Tp_A"));
    EXPECT_FALSE(SensorInventory::slot("Tp\xC3\xA9"));
}

TEST(SensorInventoryTest, RunsFoldIntoChunks) {
    struct Case {
        const char* what;
        std::vector<SensorInventory::Sampled> entries;
        std::optional<int> cores;
        std::vector<SensorSpec> expected;
    };
    // In each expected entry the flag marks the primary sensor, which is the last key of its
    // chunk. A "Tp" chunk of three or more gives that key a core name while the core count, if
    // known, allows it. Six keys split into 3 + 3, but four stay together instead of leaving a
    // single one over. Neighbours are found by slot: "Tp09" and "Tp0A" are 9 and 10, while "Tp0A"
    // and "Tp0C" are 10 and 12 and so do not join.
    const std::vector<Case> cases = {
        {"three in a row make one core",
         sampled({"Tp0A", "Tp0B", "Tp0C"}),
         std::nullopt,
         {{"Tp0A", "n:Tp0A", false}, {"Tp0B", "n:Tp0B", false}, {"Tp0C", "CPU core 1", true}}},
        {"a gap makes singles",
         sampled({"Tp0A", "Tp0C"}),
         4,
         {{"Tp0A", "n:Tp0A", true}, {"Tp0C", "n:Tp0C", true}}},
        {"a run of two stays one chunk",
         sampled({"Tp0A", "Tp0B"}),
         4,
         {{"Tp0A", "n:Tp0A", false}, {"Tp0B", "n:Tp0B", true}}},
        {"six with one core",
         sampled({"Tp01", "Tp02", "Tp03", "Tp04", "Tp05", "Tp06"}),
         1,
         {{"Tp01", "n:Tp01", false},
          {"Tp02", "n:Tp02", false},
          {"Tp03", "CPU core 1", true},
          {"Tp04", "n:Tp04", false},
          {"Tp05", "n:Tp05", false},
          {"Tp06", "n:Tp06", true}}},
        {"four is one chunk",
         sampled({"Tp08", "Tp09", "Tp0A", "Tp0B"}),
         std::nullopt,
         {{"Tp08", "n:Tp08", false},
          {"Tp09", "n:Tp09", false},
          {"Tp0A", "n:Tp0A", false},
          {"Tp0B", "CPU core 1", true}}},
        {"runs of other families never become cores; families do not mix",
         sampled({"Te01", "Te02", "Te03", "Tg04", "Tg05"}),
         std::nullopt,
         {{"Te01", "n:Te01", false},
          {"Te02", "n:Te02", false},
          {"Te03", "n:Te03", true},
          {"Tg04", "n:Tg04", false},
          {"Tg05", "n:Tg05", true}}},
        {"zero cores names none",
         sampled({"Tp01", "Tp02", "Tp03"}),
         0,
         {{"Tp01", "n:Tp01", false}, {"Tp02", "n:Tp02", false}, {"Tp03", "n:Tp03", true}}},
        {"other keys stay singles",
         sampled({"TC01", "TC02", "TC03"}),
         std::nullopt,
         {{"TC01", "n:TC01", true}, {"TC02", "n:TC02", true}, {"TC03", "n:TC03", true}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SensorInventory::build(c.entries, namedByKey, c.cores), c.expected) << c.what;
    }
    // The core number runs across the whole walk.
    auto specs =
        SensorInventory::build(sampled({"Tp01", "Tp02", "Tp03", "Tp11", "Tp12", "Tp13"}), namedByKey, 8);
    // "Tp03" is slot 3 and "Tp11" is 1 * 62 + 1 = 63, so the gap starts a second run; its last
    // key, at index 5, goes on counting with core 2.
    EXPECT_EQ(specs[2].name, "CPU core 1");
    EXPECT_EQ(specs[5].name, "CPU core 2");
}

TEST(SensorInventoryTest, LiveVettingHoldsJumpsUntilConfirmed) {
    struct Case {
        std::vector<double> values;
        // What accept returns for each value. A step of more than 12 from the value last shown is
        // held back, and the old value is repeated until a second step the same way confirms it.
        // In {50, 70, 30, 25}, 30 replaces the held 70 because it points down, then 25 confirms
        // the fall.
        std::vector<std::optional<double>> shown;
    } cases[] = {
        {{50, 70, 71}, {50, 50, 71}}, // confirmed upwards
        {{50, 70, 40}, {50, 50, 40}}, // back within 12 of 50: accepted, the held jump dropped
        {{50, 70, 30}, {50, 50, 50}}, // the opposite way: held again
        {{50, 70, 30, 25}, {50, 50, 50, 25}},
        {{50, 62, 74}, {50, 62, 74}},                    // exactly 12 is accepted at once
        {{50, 70, 150, 71}, {50, 50, std::nullopt, 50}}, // an implausible value clears the held jump
    };
    for (const auto& c : cases) {
        // A new object per case, because the shown value and the held jump would otherwise carry
        // over into the next one.
        SensorVetting::Live live({"TC0P"});
        for (std::size_t i = 0; i < c.values.size(); ++i) {
            EXPECT_EQ(live.accept("TC0P", c.values[i]), c.shown[i]) << "value " << i;
        }
    }
}

TEST(SensorInventoryTest, LiveVettingRetiresKeysThatKeepGivingNonsense) {
    SensorVetting::Live live(std::vector<std::string>{"Tp01", "TC0D", "Tp02"});
    EXPECT_EQ(live.liveCount(), 3u);
    EXPECT_EQ(live.accept("Tp01", 60), 60);
    // Three implausible values in a row are the limit. Each gives no value at all; the 60 shown
    // before is not repeated, as it would be for a plausible jump.
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(live.accept("Tp01", 150));
        EXPECT_FALSE(live.accept("TC0D", 150));
    }
    EXPECT_EQ(live.retired(), (std::set<std::string>{"Tp01"}));
    // Retirement is final for this object: a plausible 50 no longer brings the key back.
    EXPECT_FALSE(live.accept("Tp01", 50));
    EXPECT_EQ(live.accept("TC0D", 50), 50); // durable: skipped while it misbehaved, then back
    EXPECT_EQ(live.liveCount(), 2u);

    // Two bad values and a good one start the count again.
    EXPECT_FALSE(live.accept("Tp02", 5));
    EXPECT_FALSE(live.accept("Tp02", 5));
    EXPECT_EQ(live.accept("Tp02", 40), 40);
    EXPECT_FALSE(live.accept("Tp02", 5));
    EXPECT_FALSE(live.retired().contains("Tp02"));

    // A key that was never vetted can be retired without disturbing the count.
    for (int i = 0; i < 3; ++i) {
        live.accept("Tx99", 500);
    }
    EXPECT_EQ(live.liveCount(), 2u);
}

} // namespace
