/*
 * Checks the value logic behind the preset editor by calling PresetEditorRules directly, with no
 * widget built. Tests feed in plain drafts, curves and numbers and compare the curve, text or
 * number that comes back; burst() and rule() supply ready entries. Tables of cases cover ordinary
 * values, the bounds, and values already outside them. Tests that compare displayed words set a
 * language first, because titles, summaries and the default name are translated.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "Norlo/GUI/Control/PresetEditorRules.h"
#include "support/LanguageGuard.h"

using namespace norlo;

namespace {

constexpr RpmRange wide{1200, 5800};

// A new random id is drawn on every call, so two bursts with equal numbers are still separate
// entries.
TimedRule burst(double minutes, double seconds, double rpm) {
    return TimedRule{Uuid::random(), minutes, seconds, rpm};
}

// The defaults equal what newRule({}) is expected to return; the edits test varies only the value
// (70, 80, 90) to tell its rules apart.
PresetRule rule(double value = 80, double rpm = 4200) {
    return PresetRule{"CPU die average", RuleOp::above, value, rpm, RuleJoin::and_};
}

} // namespace

TEST(PresetEditorRules, StartingCurveIsTheDraftsOwnOrBalancedClampedIntoTheRange) {
    const RpmRange range{1500, 5000};
    CustomPreset plain;
    const FanCurve fromBase = PresetEditorRules::initialDrawn(plain, range);
    // FanGrid takes the speeds top first: 30 to 100 degrees, then 5000 before 1500.
    EXPECT_EQ(fromBase.grid, (FanGrid{30, 100, 5000, 1500}));
    // Balanced's reference points clamped, not rescaled: in-range speeds stay exactly as they are.
    EXPECT_EQ(fromBase.points,
              (std::vector<CurvePoint>{{35, 1500}, {52, 1700}, {68, 3120}, {80, 4500}, {95, 5000}}));

    CustomPreset own;
    // 0 and 9000 both lie outside 1500 to 5000, so clamping a stored curve would show here.
    own.curve = std::vector<CurvePoint>{{30, 0}, {56, 900}, {74, 2800}, {95, 9000}};
    EXPECT_EQ(PresetEditorRules::initialDrawn(own, range).points, *own.curve) << "taken exactly, unclamped";

    // The two hottest points both end at 5000, the top of the range, and stay two separate points.
    EXPECT_EQ(PresetEditorRules::curveFrom(FanPreset::cool, PresetEditorRules::grid(range)),
              (std::vector<CurvePoint>{{30, 1900}, {45, 2700}, {60, 3900}, {75, 5000}, {88, 5000}}));
}

TEST(PresetEditorRules, TitleSummaryAndSavedName) {
    test::LanguageGuard english("en");
    CustomPreset draft;
    // "New preset" needs both the flag and a draft without rules; one rule is enough to change the
    // title.
    EXPECT_EQ(PresetEditorRules::title(true, draft), "New preset");
    EXPECT_EQ(PresetEditorRules::title(false, draft), "Edit preset");
    draft.rules = {rule()};
    EXPECT_EQ(PresetEditorRules::title(true, draft), "Edit preset") << "a new draft that holds a rule";

    const std::string andOr = "AND groups conditions into one rule; OR starts a new alternative. The first "
                              "satisfied group wins, otherwise ";
    struct Case {
        std::size_t rules;
        bool own;
        std::string sentence;
    };
    // p.curve stays unset in all four cases, so the wording follows the own argument, not the
    // draft. One rule and two rules give the same opening; only an empty list changes it.
    for (const auto& c : std::vector<Case>{
             {2, false, andOr + "the Balanced curve applies."},
             {1, true, andOr + "your own curve applies."},
             {0, true, "No rules \u2014 this preset follows your own curve."},
             {0, false, "No rules \u2014 this preset follows the Balanced curve."},
         }) {
        CustomPreset p;
        p.base = FanPreset::balanced;
        p.rules.assign(c.rules, rule());
        EXPECT_EQ(PresetEditorRules::summary(p, c.own), c.sentence) << c.rules << " " << c.own;
    }

    CustomPreset bursts;
    // Only the first burst is spelled out; the second is merely counted.
    bursts.timed = {burst(10, 20, 4000), burst(5, 30, 3000)};
    EXPECT_EQ(
        PresetEditorRules::summary(bursts, true),
        "No rules \u2014 this preset follows your own curve. Every 10 min the fans run at 4,000 for 20s "
        "(+1 more) \u2014 a burst never slows the fans below what the curve asks.");
    // Fractions are cut off, not rounded: 10.9 reads as 10 and 20.7 as 20.
    bursts.timed = {burst(10.9, 20.7, 3500)};
    EXPECT_EQ(
        PresetEditorRules::summary(bursts, true),
        "No rules \u2014 this preset follows your own curve. Every 10 min the fans run at 3,500 for 20s "
        "\u2014 a burst never slows the fans below what the curve asks.");
    // Converting infinity or 1e300 to an integer type is undefined in C++, so such values must be
    // caught before the conversion; the minutes then read as a dash.
    bursts.timed = {burst(std::numeric_limits<double>::infinity(), 1e300, 3500)};
    EXPECT_NE(PresetEditorRules::summary(bursts, true).find("Every \u2014 min"), std::string::npos)
        << "hand-edited values beyond any whole number";

    // Spaces and tabs count as blank, a lone newline does not. A name that isn't blank is kept
    // whole, outer spaces included.
    for (const auto& [typed, stored] : std::vector<std::pair<std::string, std::string>>{
             {"", "Untitled"},
             {"   ", "Untitled"},
             {"\t \t", "Untitled"},
             {"  Builds  ", "  Builds  "},
             {"\n", "\n"},
         }) {
        EXPECT_EQ(PresetEditorRules::savedName(typed), stored) << '"' << typed << '"';
    }
}

TEST(PresetEditorRules, SaveTakesTheDrawnCurveOnlyWithOwnCurveOn) {
    CustomPreset draft;
    draft.id = Uuid::random();
    draft.name = "Quiet";
    draft.base = FanPreset::silent;
    draft.curve = std::vector<CurvePoint>{{40, 2000}, {90, 5000}};
    draft.rules = {rule()};
    // The draft already holds a different curve, so the results show which one wins: neither with
    // the flag off, the drawn one with it on.
    FanCurve drawn({{30, 1200}, {70, 3000}, {100, 5800}}, PresetEditorRules::grid(wide));

    const CustomPreset off = PresetEditorRules::saved(draft, false, drawn);
    EXPECT_FALSE(off.curve);
    EXPECT_EQ(off.id, draft.id);
    EXPECT_EQ(off.base, FanPreset::silent);
    EXPECT_EQ(off.rules, draft.rules);

    const CustomPreset on = PresetEditorRules::saved(draft, true, drawn);
    ASSERT_TRUE(on.curve);
    EXPECT_EQ(*on.curve, drawn.points);
    EXPECT_EQ(on.name, "Quiet");
}

TEST(PresetEditorRules, RuleTemperatureSteps) {
    test::LanguageGuard english("en");
    using U = TemperatureUnit;
    // Both from and to are in Celsius, whatever the unit; the unit only sets how large one step
    // is.
    struct Case {
        double from;
        int direction;
        U unit;
        double to;
    };
    // A step is one degree of the given unit, then limited to 35 to 99 °C. NaN compares false with
    // both bounds, so a clamp built on comparisons alone could pass it on; 35 is expected instead.
    for (const auto& c : std::vector<Case>{
             {80, +1, U::celsius, 81},
             {80.56, +1, U::celsius, 81.56}, // no rounding to whole degrees
             {99, +1, U::celsius, 99},
             {35, -1, U::celsius, 35},
             {30, +1, U::celsius, 35}, // below the range: the bound, not 31
             {120, -1, U::celsius, 99},
             {80, +1, U::fahrenheit, (177.0 - 32) * 5 / 9}, // 176°F → 177°F
             {80, -1, U::fahrenheit, (175.0 - 32) * 5 / 9},
             {99, +1, U::fahrenheit, 99},
             {35, -1, U::fahrenheit, 35},
             {std::nan(""), +1, U::celsius, 35},
         }) {
        EXPECT_NEAR(PresetEditorRules::temperatureStep(c.from, c.direction, c.unit), c.to, 1e-9)
            << c.from << " " << c.direction;
    }
    // These texts round to the nearest degree: the stepped value is about 80.56 and reads 81°C,
    // whereas minutesText cuts 10.9 down to 10.
    const double stepped = PresetEditorRules::temperatureStep(80, +1, U::fahrenheit);
    EXPECT_EQ(PresetEditorRules::ruleTemperatureText(80, U::fahrenheit), "176°F");
    EXPECT_EQ(PresetEditorRules::ruleTemperatureText(stepped, U::fahrenheit), "177°F");
    EXPECT_EQ(PresetEditorRules::ruleTemperatureText(stepped, U::celsius), "81°C");
}

TEST(PresetEditorRules, SpeedMinutesAndSecondsSteps) {
    test::LanguageGuard english("en");
    struct Speed {
        double from;
        int direction;
        RpmRange range;
        double to;
    };
    // A step is 100. From 4200 with a top of 4000, down gives 4100, still above the range, while
    // up would give 4300 and is pulled back to 4000.
    for (const auto& c : std::vector<Speed>{
             {1250, -1, wide, 1200},
             {5750, +1, wide, 5800},
             {4200, -1, {1200, 4000}, 4100}, // each direction minds only its own bound
             {4200, +1, {1200, 4000}, 4000},
             {3333, +1, wide, 3433}, // no snapping to hundreds
         }) {
        EXPECT_EQ(PresetEditorRules::speedStep(c.from, c.direction, c.range), c.to) << c.from;
    }
    struct Step {
        double (*step)(double, int);
        double from;
        int direction;
        double to;
    };
    // Minutes move by 1 within 1 to 240, seconds by 5 within 5 to 600. Seconds don't snap to
    // multiples of five: 7 goes up to 12, while down would reach 2 and stops at 5.
    for (const auto& c : std::vector<Step>{
             {PresetEditorRules::minutesStepped, 1, -1, 1},
             {PresetEditorRules::minutesStepped, 240, +1, 240},
             {PresetEditorRules::minutesStepped, 10.9, +1, 11.9},
             {PresetEditorRules::secondsStepped, 5, -1, 5},
             {PresetEditorRules::secondsStepped, 600, +1, 600},
             {PresetEditorRules::secondsStepped, 595, +1, 600},
             {PresetEditorRules::secondsStepped, 7, -1, 5},
             {PresetEditorRules::secondsStepped, 7, +1, 12},
         }) {
        EXPECT_DOUBLE_EQ(c.step(c.from, c.direction), c.to) << c.from << " " << c.direction;
    }
    EXPECT_EQ(PresetEditorRules::minutesText(10.9), "10 min");
    EXPECT_EQ(PresetEditorRules::minutesText(11.9), "11 min");
    EXPECT_EQ(PresetEditorRules::secondsText(20), "20 s");
    EXPECT_EQ(PresetEditorRules::burstSpeedText(4000), "4,000");
    EXPECT_EQ(PresetEditorRules::ruleSpeedText(4200), "4,200 RPM");
}

TEST(PresetEditorRules, NewEntries) {
    const PresetRule fallback = PresetEditorRules::newRule({});
    EXPECT_EQ(fallback, (PresetRule{"CPU die average", RuleOp::above, 80, 4200, RuleJoin::and_}));
    // Neither reading is the fallback sensor, so the name has to come from the list.
    EXPECT_EQ(
        PresetEditorRules::newRule({{"GPU cluster", "Tg0f", 50, true}, {"SSD", "TH0x", 40, true}}).sensor,
        "GPU cluster");

    const TimedRule a = PresetEditorRules::newBurst(wide);
    EXPECT_EQ(a.everyMinutes, 10);
    EXPECT_EQ(a.forSeconds, 20);
    EXPECT_EQ(a.rpm, 4000);
    // The usual 4000 is lowered to the top of a range that ends at 3500.
    EXPECT_EQ(PresetEditorRules::newBurst({1200, 3500}).rpm, 3500);
    EXPECT_NE(PresetEditorRules::newBurst(wide).id, a.id);
}

TEST(PresetEditorRules, EditsByIndexIgnoreAnIndexNoLongerInTheList) {
    std::vector<PresetRule> rules{rule(70), rule(80), rule(90)};
    EXPECT_TRUE(removeAt(rules, 0));
    EXPECT_EQ(rules, (std::vector<PresetRule>{rule(80), rule(90)})) << "the others keep their order";
    const auto before = rules;
    // Two rules are left, so 2 is the first index past the end.
    EXPECT_FALSE(editAt(rules, 2, [](PresetRule& r) { r.value = 1; }));
    EXPECT_FALSE(removeAt(rules, 2));
    // The cast gives the largest size_t; a bounds check written as index + 1 <= size would wrap to
    // 0 and let it through.
    EXPECT_FALSE(removeAt(rules, static_cast<std::size_t>(-1)));
    EXPECT_EQ(rules, before);
    EXPECT_TRUE(editAt(rules, 1, [](PresetRule& r) { r.value = 1; }));
    EXPECT_EQ(rules[1].value, 1);
}

TEST(PresetEditorRules, TranslatedSummaryKeepsEachValueInItsPlace) {
    // German names the duration before the speed, the reverse of the English sentence, so the
    // values can't simply be filled in by order.
    test::LanguageGuard german("de");
    CustomPreset p;
    p.timed = {burst(10, 20, 4000), burst(5, 30, 3000)};
    const std::string text = PresetEditorRules::summary(p, true);
    EXPECT_NE(text.find("Alle 10 min laufen die Lüfter 20 s lang mit "), std::string::npos) << text;
    EXPECT_NE(text.find("(+1 weitere)"), std::string::npos) << text;
    // The default name is in the language in force at the time of the call.
    EXPECT_EQ(PresetEditorRules::savedName(" "), "Ohne Titel");
}
