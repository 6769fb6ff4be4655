/*
 * Covers user-defined fan presets: their sensor rules, the short note describing them and their
 * JSON form. Rules are split into groups at each "or", and the first group whose rules all hold
 * supplies the target speed. Decoding a list skips bad records and reports their indices, whereas
 * decoding everything at once and encoding a list succeed or fail as a whole. The preset builder
 * supplies valid presets of a chosen shape, which the later tests then damage or round-trip.
 */
#include <fstream>
#include <limits>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "NorloCore/CustomPreset.h"
#include "support/LanguageGuard.h"

using namespace norlo;

namespace {

// Leaving out the join gives "and", so a rule built that way continues the group before it.
PresetRule rule(std::string sensor, RuleOp op, double value, double rpm, RuleJoin join = RuleJoin::and_) {
    return PresetRule{std::move(sensor), op, value, rpm, join};
}

constexpr auto above = RuleOp::above;
constexpr auto below = RuleOp::below;
// Upper case is needed because "and" and "or" are reserved words in C++, which is also why the
// enumerators end in an underscore.
constexpr auto AND = RuleJoin::and_;
constexpr auto OR = RuleJoin::or_;

TEST(CustomPresetTest, RawValuesAndLabels) {
    EXPECT_EQ(parseRuleOp("above"), RuleOp::above);
    EXPECT_EQ(parseRuleOp("below"), RuleOp::below);
    EXPECT_EQ(parseRuleOp("Above"), std::nullopt);
    EXPECT_EQ(parseRuleJoin("or"), RuleJoin::or_);
    EXPECT_EQ(parseRuleJoin("OR"), std::nullopt);
    EXPECT_EQ(toString(RuleJoin::and_), "and");
    // The raw values above are the stored form and are matched exactly, while labels depend on the
    // language set here.
    test::LanguageGuard german("de");
    EXPECT_EQ(label(RuleOp::above), "steigt über");
    EXPECT_EQ(label(RuleJoin::or_), "ODER");
}

TEST(CustomPresetTest, RuleFiresStrictlyPastItsThreshold) {
    RuleReadings readings{{"A", 70}};
    EXPECT_FALSE(rule("A", above, 70, 1).holds(readings));
    EXPECT_TRUE(rule("A", above, 69.9, 1).holds(readings));
    EXPECT_FALSE(rule("A", below, 70, 1).holds(readings));
    EXPECT_TRUE(rule("A", below, 70.1, 1).holds(readings));
    // A missing reading treated as zero would be below 1000 and fire the rule, driving the fans
    // from a sensor that is not there.
    EXPECT_FALSE(rule("B", below, 1000, 1).holds(readings)); // missing sensor never fires
    EXPECT_FALSE(rule("A", below, 1000, 1).holds({}));
}

TEST(CustomPresetTest, GroupsAreAnOrOfAnds) {
    // Each "or" after the first rule opens a new group, giving A and B, then C, then D and E. The
    // join of the first rule has no effect, since there is no group before it. The speeds 1 to 5
    // differ, so no rule can be mistaken for another in the comparisons.
    std::vector<PresetRule> rules{rule("A", above, 1, 1, OR), rule("B", above, 1, 2, AND),
                                  rule("C", above, 1, 3, OR), rule("D", above, 1, 4, OR),
                                  rule("E", above, 1, 5, AND)};
    auto groups = RuleEngine::groups(rules);
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0], (std::vector<PresetRule>{rules[0], rules[1]}));
    EXPECT_EQ(groups[1], (std::vector<PresetRule>{rules[2]}));
    EXPECT_EQ(groups[2], (std::vector<PresetRule>{rules[3], rules[4]}));
    EXPECT_TRUE(RuleEngine::groups({}).empty());
}

TEST(CustomPresetTest, FirstSatisfiedGroupDecides) {
    // Groups are tried in order, and the highest speed within the first satisfied group is the
    // target. In "second group B and C", A at 60 misses 70, B at 35 is below 40 and C at 55 is
    // above 50, so the result is the larger of 2000 and 4500. A later group is not consulted for a
    // higher speed, and no target at all means that no group held.
    struct Case {
        const char* what;
        std::vector<PresetRule> rules;
        RuleReadings readings;
        std::optional<double> target;
    } cases[] = {
        {"and-group, highest speed",
         {rule("A", above, 70, 3000), rule("B", above, 60, 4000, AND)},
         {{"A", 75}, {"B", 65}},
         4000},
        {"equal to the threshold",
         {rule("A", above, 70, 3000), rule("B", above, 60, 4000, AND)},
         {{"A", 70}, {"B", 65}},
         std::nullopt},
        {"first group wins over a higher later one",
         {rule("A", above, 70, 3000), rule("B", above, 80, 5000, OR)},
         {{"A", 75}, {"B", 90}},
         3000},
        {"second group B and C",
         {rule("A", above, 70, 3000), rule("B", below, 40, 2000, OR), rule("C", above, 50, 4500, AND)},
         {{"A", 60}, {"B", 35}, {"C", 55}},
         4500},
        {"missing sensor silences its and-group",
         {rule("A", above, 70, 3000), rule("Z", above, 0, 9000, AND)},
         {{"A", 75}},
         std::nullopt},
        {"or-group beside a silenced one",
         {rule("A", above, 70, 3000), rule("Z", above, 0, 9000, AND), rule("B", above, 50, 2000, OR)},
         {{"A", 75}, {"B", 55}},
         2000},
        {"empty readings", {rule("A", below, 1000, 3000)}, {}, std::nullopt},
        {"no rules", {}, {{"A", 75}}, std::nullopt},
        {"first rule's or acts as and",
         {rule("A", above, 70, 3000, OR), rule("B", above, 60, 4000, AND)},
         {{"A", 75}, {"B", 65}},
         4000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RuleEngine::target(c.rules, c.readings), c.target) << c.what;
    }
}

// Builds a valid preset with the given number of rules and timed rules, with or without its own
// curve. All numbers are finite, so toJson() on the unchanged result has a value.
CustomPreset preset(std::size_t rules, std::size_t timed, bool ownCurve,
                    FanPreset base = FanPreset::balanced) {
    CustomPreset p;
    // A fresh id on each call means that two presets built with the same arguments still compare
    // unequal; keep a copy when equality matters.
    p.id = Uuid::random();
    p.name = "Test";
    p.base = base;
    for (std::size_t i = 0; i < rules; ++i) {
        p.rules.push_back(rule("CPU die average", above, 60, 3000));
    }
    for (std::size_t i = 0; i < timed; ++i) {
        p.timed.push_back(TimedRule{Uuid::random(), 10, 30, 4000});
    }
    if (ownCurve) {
        p.curve = std::vector<CurvePoint>{{35, 1200}, {90, 5000}};
    }
    return p;
}

TEST(CustomPresetTest, Note) {
    test::LanguageGuard english("en");
    // A part with a count of zero is left out, singular and plural are told apart, and an own
    // curve replaces the mention of the base.
    EXPECT_EQ(preset(2, 1, false).note(), "2 rules \u00B7 1 schedule \u00B7 base Balanced");
    EXPECT_EQ(preset(1, 2, true).note(), "1 rule \u00B7 2 schedules \u00B7 own curve");
    EXPECT_EQ(preset(0, 0, true).note(), "own curve");
    EXPECT_EQ(preset(0, 3, false, FanPreset::max).note(), "3 schedules \u00B7 base Max");
    // Declared while the English guard is still alive; the two are destroyed in reverse order at
    // the end of the test.
    test::LanguageGuard german("de");
    EXPECT_EQ(preset(1, 0, false, FanPreset::cool).note(), "1 Regel \u00B7 Basis Kühl");
    EXPECT_EQ(preset(2, 1, true).note(), "2 Regeln \u00B7 1 Intervall \u00B7 eigene Kurve");
}

// A file that cannot be opened gives an empty string, not an error here; the decoding test then
// fails at its isList check.
std::string readFixture(const char* name) {
    std::ifstream in(std::string(NORLO_TEST_DATA) + "/presets/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(CustomPresetTest, FixtureDecodesRecordByRecord) {
    auto decoded = CustomPreset::decodeListText(readFixture("custom-presets.json"));
    EXPECT_TRUE(decoded.isList);
    EXPECT_FALSE(decoded.complete());
    // The index refers to the position in the input, not in the decoded presets, so a caller can
    // point at the offending record.
    EXPECT_EQ(decoded.badIndices, (std::vector<std::size_t>{2}));
    ASSERT_EQ(decoded.presets.size(), 3u);

    const auto& first = decoded.presets[0];
    EXPECT_EQ(first.id.toString(), "6F1C2B9E-3D4A-4F5B-9C8D-7E6F5A4B3C2D");
    EXPECT_EQ(first.name, "Render nights");
    EXPECT_EQ(first.base, FanPreset::cool);
    EXPECT_EQ(first.rules, (std::vector<PresetRule>{rule("CPU die average", above, 70, 3000, OR),
                                                    rule("GPU die", above, 60.5, 4000, AND)}));
    EXPECT_EQ(first.curve, (std::vector<CurvePoint>{{35, 1400}, {90, 5600}}));
    ASSERT_EQ(first.timed.size(), 1u);
    EXPECT_EQ(first.timed[0],
              (TimedRule{*Uuid::parse("A0B1C2D3-E4F5-4607-8819-2A3B4C5D6E7F"), 10, 30, 4000}));

    // null reads as absent (curve) and as empty (timed); missing likewise.
    EXPECT_EQ(decoded.presets[1].curve, std::nullopt);
    EXPECT_TRUE(decoded.presets[1].timed.empty());
    // The fourth record of the file moves up to position 2, because the bad one before it was
    // skipped.
    EXPECT_EQ(decoded.presets[2].name, "Minimal");
    EXPECT_EQ(decoded.presets[2].curve, std::nullopt);
    EXPECT_TRUE(decoded.presets[2].timed.empty());

    auto parsed = nlohmann::json::parse(readFixture("custom-presets.json"));
    // decodeAll() refuses the whole list for one bad record; once that record is erased, it yields
    // the same presets as the tolerant decoder.
    EXPECT_EQ(CustomPreset::decodeAll(parsed), std::nullopt);
    parsed.erase(2);
    auto all = CustomPreset::decodeAll(parsed);
    ASSERT_TRUE(all);
    EXPECT_EQ(*all, decoded.presets);
}

TEST(CustomPresetTest, BadRecordsFailCleanly) {
    // One rule, one timed rule and an own curve, so that the changes below find an element 0 in
    // each of the three arrays.
    auto good = *preset(1, 1, true).toJson();
    // Works on a copy, so each case differs from the good record in one respect and the cases do
    // not affect each other.
    auto variant = [&](auto change) {
        auto copy = good;
        change(copy);
        return copy;
    };
    std::pair<const char*, nlohmann::json> cases[] = {
        {"no rules", variant([](auto& j) { j.erase("rules"); })},
        {"no id", variant([](auto& j) { j.erase("id"); })},
        {"no name", variant([](auto& j) { j.erase("name"); })},
        {"no base", variant([](auto& j) { j.erase("base"); })},
        {"base lower case", variant([](auto& j) { j["base"] = "balanced"; })},
        {"name a number", variant([](auto& j) { j["name"] = 5; })},
        {"rules an object", variant([](auto& j) { j["rules"] = nlohmann::json::object(); })},
        {"rules null", variant([](auto& j) { j["rules"] = nullptr; })},
        {"unknown op", variant([](auto& j) { j["rules"][0]["op"] = "over"; })},
        {"unknown join", variant([](auto& j) { j["rules"][0]["join"] = "xor"; })},
        {"rule value a Boolean", variant([](auto& j) { j["rules"][0]["value"] = true; })},
        {"rule rpm a text", variant([](auto& j) { j["rules"][0]["rpm"] = "3000"; })},
        {"rule without sensor", variant([](auto& j) { j["rules"][0].erase("sensor"); })},
        {"curve a number", variant([](auto& j) { j["curve"] = 3; })},
        {"curve point without rpm", variant([](auto& j) { j["curve"][0].erase("rpm"); })},
        {"timed an object", variant([](auto& j) { j["timed"] = nlohmann::json::object(); })},
        {"timed rule without id", variant([](auto& j) { j["timed"][0].erase("id"); })},
        {"id too short", variant([](auto& j) { j["id"] = "1234"; })},
        {"not an object", nlohmann::json::array()},
        {"null", nullptr},
    };
    for (const auto& [what, json] : cases) {
        EXPECT_EQ(CustomPreset::fromJson(json), std::nullopt) << what;
    }
    // The unchanged record must decode, or the refusals above would prove nothing.
    EXPECT_TRUE(CustomPreset::fromJson(good));

    // Braces around three objects build a JSON array. The middle one lacks its rules, so it is
    // reported as index 1 and both neighbours survive.
    auto list = CustomPreset::decodeList(nlohmann::json{good, cases[0].second, good});
    EXPECT_EQ(list.presets.size(), 2u);
    EXPECT_EQ(list.badIndices, (std::vector<std::size_t>{1}));
    // A number out of range such as 1e400 makes the parse itself fail, so the result is not a list
    // at all, unlike a list with one bad record.
    for (const char* text : {"", "{", "{\"id\": 1}", "[1e400]", "null"}) {
        auto decoded = CustomPreset::decodeListText(text);
        EXPECT_FALSE(decoded.isList) << text;
        EXPECT_FALSE(decoded.complete()) << text;
        EXPECT_TRUE(decoded.presets.empty());
    }
    // An empty list is a valid, complete result and must stay distinct from unreadable text.
    EXPECT_TRUE(CustomPreset::decodeListText("[]").complete());
}

TEST(CustomPresetTest, EncodingRoundTripsAndOmitsAbsentCurve) {
    for (bool ownCurve : {false, true}) {
        auto p = preset(2, 0, ownCurve);
        auto json = p.toJson();
        ASSERT_TRUE(json);
        // An absent curve leaves its member out, whereas an empty list of timed rules is still
        // written as an empty array.
        EXPECT_EQ(json->contains("curve"), ownCurve);
        EXPECT_TRUE((*json)["timed"].is_array());
        EXPECT_TRUE((*json)["timed"].empty());
        EXPECT_EQ((*json)["rules"][0]["op"], "above");
        EXPECT_EQ((*json)["rules"][0]["join"], "and");
        EXPECT_EQ((*json)["base"], "Balanced");
        EXPECT_EQ((*json)["id"], p.id.toString());
        EXPECT_EQ(CustomPreset::fromJson(nlohmann::json::parse(json->dump())), p);
    }
    // An absent curve and an empty one differ, and both survive the trip.
    auto empty = preset(0, 0, false);
    // An empty curve has to be written as an empty array; leaving it out would bring it back as an
    // absent one.
    empty.curve = std::vector<CurvePoint>{};
    EXPECT_NE(empty, preset(0, 0, false));
    EXPECT_EQ(CustomPreset::fromJson(*empty.toJson()), empty);

    auto list = CustomPreset::encodeList({preset(1, 1, true), preset(0, 0, false)});
    ASSERT_TRUE(list);
    EXPECT_TRUE(CustomPreset::decodeListText(list->dump()).complete());
}

TEST(CustomPresetTest, NonFiniteNumbersAreRefusedOnEncoding) {
    // JSON has no notation for these values and nlohmann::json would write them as null, so
    // encoding has to stop before that.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    auto withRule = preset(1, 0, false);
    withRule.rules[0].rpm = nan;
    auto withCurve = preset(0, 0, true);
    (*withCurve.curve)[1].temp = inf;
    auto withTimed = preset(0, 1, false);
    withTimed.timed[0].forSeconds = -inf;
    for (const auto* p : {&withRule, &withCurve, &withTimed}) {
        EXPECT_EQ(p->toJson(), std::nullopt);
        // One preset that cannot be encoded fails the whole list, even after a good one, so a
        // partial list is not mistaken for the full set.
        EXPECT_EQ(CustomPreset::encodeList({preset(1, 1, true), *p}), std::nullopt);
    }
}

} // namespace
