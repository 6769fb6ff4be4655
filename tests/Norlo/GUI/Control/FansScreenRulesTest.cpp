/*
 * Checks the rules behind the fans screen as plain functions, without any widget: labels, ranges,
 * card states and the sentences for the footer and the tracks. The sentence tests start from a
 * base set of facts and change a few per case, which shows which fact wins when several hold. The
 * last test reads the same facts from a model, tying the functions to real state.
 */
#include <limits>

#include <gtest/gtest.h>

#include "Norlo/GUI/Control/FansScreenRules.h"
#include "support/Fans.h"
#include "support/LanguageGuard.h"
#include "tests/Norlo/AppCore/Model/ModelHarness.h"

using namespace norlo;
using Mode = SheetModel::Mode;

namespace {
using test::fan;
} // namespace

TEST(FansScreenRules, HeaderWithOneTwoAndThreeFans) {
    const std::vector<FanInfo> one{fan(0, "Fan", 1000, 5000)};
    const std::vector<FanInfo> two{fan(0, "Left fan", 1200, 6000), fan(1, "Right fan", 1400, 6500)};
    // The first two entries are the same fans as in `two`, so the results for three fans can only
    // differ through the extra one.
    const std::vector<FanInfo> three{two[0], two[1], fan(2, "Fan 3", 900, 4000)};

    // One fan: never linked, its own range and key.
    EXPECT_FALSE(FansScreenRules::linked(1, true));
    EXPECT_EQ(FansScreenRules::rangeLabel(one, false, 0), "1,000 \u2013 5,000 RPM");
    EXPECT_EQ(FansScreenRules::keyLabel(one, false, 0), "F0Ac");

    // Two linked: the overlap, larger minimum to smaller maximum, and the joint key label.
    const auto meta = FansScreenRules::fanMeta(two);
    EXPECT_EQ(FansScreenRules::rangeLabel(meta, true, 0), "1,400 \u2013 6,000 RPM");
    EXPECT_EQ(FansScreenRules::keyLabel(meta, true, 0), "F0Ac + F1Ac");
    // Not linked, fan 1 selected: fan 1's own.
    EXPECT_EQ(FansScreenRules::rangeLabel(meta, false, 1), "1,400 \u2013 6,500 RPM");
    EXPECT_EQ(FansScreenRules::keyLabel(meta, false, 1), "F1Ac");

    // Three fans: only the first two are described; a third selected clamps to the second.
    EXPECT_EQ(FansScreenRules::fanMeta(three).size(), 2U);
    // The arguments are the number of fans and the selected index. Index 2 of two fans becomes 1
    // and -1 becomes 0; with no fans there is nothing to clamp to, so the result is empty.
    EXPECT_EQ(FansScreenRules::activeFan(2, 2), 1U);
    EXPECT_EQ(FansScreenRules::activeFan(2, -1), 0U);
    EXPECT_EQ(FansScreenRules::activeFan(0, 0), std::nullopt);
    EXPECT_EQ(FansScreenRules::rangeLabel({}, false, std::nullopt), "");
    // The count limits the sum: 2,000 + 2,500 = 4,500, and the third entry of 9,999 is left out.
    EXPECT_DOUBLE_EQ(FansScreenRules::summedSpeed({2000, 2500, 9999}, 2), 4500);
    EXPECT_DOUBLE_EQ(FansScreenRules::summedSpeed({2000}, 2), 2000) << "a missing entry adds 0";
}

TEST(FansScreenRules, CardFractionActiveStateAndCorners) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double shown, lo, hi, expected;
    };
    // The fraction is the place within the range, held to 0 to 1: (3,700 - 1,200) / 5,000 = 0.5.
    // With equal bounds that would divide by zero, so the value then gives 1 at or above the bound
    // and 0 below it.
    const Case cases[] = {
        {3700, 1200, 6200, 0.5}, {800, 1200, 6200, 0},
        {7000, 1200, 6200, 1},   {2000, 2000, 2000, 1}, // equal minimum and maximum, at the value
        {2100, 2000, 2000, 1},                          // above it
        {1900, 2000, 2000, 0},                          // below it
        {nan, 1200, 6200, 1},                           // not a number: the cap comes first
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(FansScreenRules::cardFraction(c.shown, c.lo, c.hi), c.expected) << c.shown;
    }

    // The arguments are failed, card index, selected index and linked. Linking makes card 0 active
    // although fan 1 is selected; unlinked, the same indices give false further down.
    EXPECT_TRUE(FansScreenRules::cardActive(false, 0, 1, true)) << "linked: both first cards";
    EXPECT_FALSE(FansScreenRules::cardActive(true, 0, 0, true)) << "a failed fan is never active";
    EXPECT_FALSE(FansScreenRules::cardActive(false, 2, 2, true)) << "the third card never";
    EXPECT_TRUE(FansScreenRules::cardActive(false, 1, 1, false));
    EXPECT_FALSE(FansScreenRules::cardActive(false, 0, 1, false));
    EXPECT_FALSE(FansScreenRules::selectionRing(0, 0, true)) << "no ring while linked";
    EXPECT_TRUE(FansScreenRules::selectionRing(2, 2, false));

    using C = FansScreenRules::Corners;
    // Linked, the first two cards mirror each other's corners, while a third card keeps the
    // default ones. The outer parentheses keep the macro from splitting the braces at their
    // commas.
    EXPECT_EQ(FansScreenRules::cardCorners(0, true), (C{14, 14, 4, 4}));
    EXPECT_EQ(FansScreenRules::cardCorners(1, true), (C{4, 4, 14, 14}));
    EXPECT_EQ(FansScreenRules::cardCorners(2, true), C{});
    EXPECT_EQ(FansScreenRules::cardCorners(0, false), C{});
}

TEST(FansScreenRules, FooterSentencesInOrder) {
    test::LanguageGuard english("en");
    FooterFacts base;
    base.sensorName = "CPU die average";
    base.temperature = "68°C";
    base.hardwareMin = 1200;
    struct Case {
        const char* what;
        FooterFacts facts;
        std::string expected;
    };
    // Changes a copy of `base`, so no case inherits a change from the one before it.
    auto with = [&](auto change) {
        FooterFacts f = base;
        change(f);
        return f;
    };
    const std::string waking =
        "The Mac had stopped this fan. Waking it \u2014 the speed holds once it turns.";
    // The order is the precedence: waking comes before a denied command, and a denial comes before
    // the sentence of the mode. `base` alone yields the automatic sentence.
    const Case cases[] = {
        {"waking wins over a denial", with([](FooterFacts& f) {
             f.waking = true;
             f.controlDenied = true;
         }),
         waking},
        {"helper missing", with([](FooterFacts& f) {
             f.controlDenied = true;
             f.availability = ControlAvailability::helperStale;
         }),
         "Fan control needs the privileged helper. Monitoring keeps working."},
        {"refused", with([](FooterFacts& f) {
             f.controlDenied = true;
             f.availability = ControlAvailability::refused;
         }),
         "The Mac refused the fan command. Monitoring keeps working."},
        {"auto", base, "The system decides every fan\u2019s speed. Norlo is only reporting."},
        {"constant", with([](FooterFacts& f) { f.mode = Mode::constant; }),
         "Holds the set speed regardless of temperature."},
        {"curve below the minimum", with([](FooterFacts& f) {
             f.mode = Mode::sensor;
             // A tenth below the minimum is enough to hand the fan to the system. The sentence
             // names the hardware minimum of 1,200, not the curve's 1,199.9.
             f.curveRpm = 1199.9;
         }),
         "Fan speed follows CPU die average. At 68°C the curve asks for less than 1,200 RPM, so the system "
         "has "
         "the fan \u2014 it may stop it until the curve rises."},
        {"curve exactly at the minimum", with([](FooterFacts& f) {
             f.mode = Mode::sensor;
             // The limit itself still counts as a target the fan can hold; only a value below it
             // changes the sentence.
             f.curveRpm = 1200;
         }),
         "Fan speed follows CPU die average. At 68°C the target is 1,200 RPM."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(footerText(c.facts), c.expected) << c.what;
    }
}

TEST(FansScreenRules, TrackSummariesInOrder) {
    test::LanguageGuard english("en");
    TrackFacts base;
    base.sensorName = "CPU die average";
    base.target = 2480;
    base.preset = FanPreset::cool;
    auto with = [&](auto change) {
        TrackFacts t = base;
        change(t);
        return t;
    };
    // The first case sets both flags to show that a failed fan outranks one that is spinning up.
    // Facts without a mode read the same as automatic ones.
    const std::pair<TrackFacts, std::string> cases[] = {
        {with([](TrackFacts& t) {
             t.failed = true;
             t.spinningUp = true;
         }),
         "Commanded but not spinning \u2014 check the blower."},
        {with([](TrackFacts& t) { t.spinningUp = true; }),
         "The Mac had stopped this fan. Waking it \u2014 the speed holds once it turns."},
        {base, "The system decides this fan\u2019s speed. Drag to take it."},
        {with([](TrackFacts& t) { t.mode = Mode::automatic; }),
         "The system decides this fan\u2019s speed. Drag to take it."},
        {with([](TrackFacts& t) { t.mode = Mode::constant; }), "Holds 2,480 RPM regardless of temperature."},
        {with([](TrackFacts& t) { t.mode = Mode::sensor; }), "Follows the Cool curve on CPU die average."},
        {with([](TrackFacts& t) {
             t.mode = Mode::sensor;
             // Without a preset the curve is called custom instead of by the preset's name.
             t.preset.reset();
         }),
         "Follows the custom curve on CPU die average."},
    };
    for (const auto& [facts, expected] : cases) {
        EXPECT_EQ(trackSummary(facts), expected);
    }
    EXPECT_EQ(shortLabel(Mode::automatic), "Auto");
    EXPECT_EQ(shortLabel(Mode::constant), "Constant");
    EXPECT_EQ(shortLabel(Mode::sensor), "Curve");
}

TEST(FansScreenRules, FactsReadFromTheModel) {
    test::LanguageGuard english("en");
    test::ModelHarness h;
    // Readings are set before the model is made and the displayed speeds right after, so both fans
    // count as turning and neither sentence turns into the waking or failed one.
    h.service->setReading(0, 2000);
    h.service->setReading(1, 2000);
    auto model = h.make();
    SheetModelProbe::setFanDisplay(*model, {2000, 2000});
    // Fan 1 held alone at 2,500; fan 0 left to the system.
    ASSERT_TRUE(model->holdSpeed(2500, 1));
    model->setFanAuto(0);
    EXPECT_EQ(trackSummary(TrackFacts::of(*model, 1)), "Holds 2,500 RPM regardless of temperature.");
    EXPECT_EQ(trackSummary(TrackFacts::of(*model, 0)),
              "The system decides this fan\u2019s speed. Drag to take it.");
    // The held fan shows its 2,500 target, although its reading was set to 2,000.
    EXPECT_DOUBLE_EQ(FansScreenRules::shownSpeed(*model, 1), 2500);
    EXPECT_EQ(respondingText(respondingCount(*model), 2), "2 of 2 fans responding");

    // Puts the whole model into sensor mode, replacing the separate states of the two fans above.
    model->setGlobalMode(Mode::sensor);
    auto facts = FooterFacts::of(*model, TemperatureUnit::celsius);
    EXPECT_EQ(facts.mode, Mode::sensor);
    EXPECT_EQ(facts.hardwareMin, model->grid().hardwareMin);
    EXPECT_EQ(facts.temperature, "68°C");
}
