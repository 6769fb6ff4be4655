/*
 * Checks the running totals of a session and the texts made from them. The first tests feed ticks
 * of duration, two speeds, a maximum speed, power and temperature into one SessionTotals, so each
 * expectation depends on all the ticks before it. The display tests set the total fields directly
 * to hit exact rounding boundaries. The Comparison tests pass plain numbers to static functions.
 * Texts follow the current language, so a LanguageGuard is set up before the text is asked for.
 */
#include <limits>

#include <gtest/gtest.h>

#include "NorloCore/SessionTotals.h"
#include "support/LanguageGuard.h"
#include "support/Numbers.h"

using namespace norlo;

namespace {

using test::inf;
using test::nan;

TEST(SessionTotalsTest, OneMinuteAtFullSpeed) {
    SessionTotals totals;
    totals.tick(60, 6000, 6000, 6000, 20, 70);
    EXPECT_EQ(totals.seconds, 60);
    // Two fans at their full 6000 for one minute: 2 × 5.2 × 0.0283168 = 0.29449472. Air scales
    // with speed divided by maximum, as the half-speed case in the next test shows.
    EXPECT_NEAR(totals.airCubicMeters, 0.29449472, 1e-12);
    EXPECT_DOUBLE_EQ(totals.revolutions, 12000);
    // 46.8 is 0.78 × 60 s, so 20 W over the minute gives 936 J.
    EXPECT_DOUBLE_EQ(totals.heatJoules, 20 * 46.8);
    EXPECT_EQ(totals.hotSeconds, 0);
    EXPECT_EQ(totals.peakTemp, 70);
}

TEST(SessionTotalsTest, TotalsAfterTicks) {
    SessionTotals totals;
    const double temps[] = {80, 85, 85.01, 90, nan, 60};
    for (double t : temps) {
        totals.tick(1, 3000, 0, 6000, 10, t);
    }
    EXPECT_EQ(totals.seconds, 6);
    EXPECT_EQ(totals.hotSeconds, 2); // 85 is not above 85; NaN is not hot
    EXPECT_EQ(totals.peakTemp, 90);
    // One fan at 3000 a minute turns 50 times a second, and the other stands still. The tick with
    // a NaN temperature still counts towards time, turns, heat and air.
    EXPECT_DOUBLE_EQ(totals.revolutions, 6 * 50);
    EXPECT_NEAR(totals.heatJoules, 6 * 7.8, 1e-9);
    EXPECT_NEAR(totals.airCubicMeters, 6 * 0.5 * 5.2 * 0.0283168 / 60, 1e-12);
}

// A maximum speed of 0 or a speed or power that is not a number must not make a total NaN or
// infinite for the rest of the session.
TEST(SessionTotalsTest, NonFiniteInputsLeaveTotalsFinite) {
    SessionTotals totals;
    totals.tick(1, 3000, 3000, 6000, 20, 70);
    // A copy taken after one good tick, with 100 turns and 15.6 J, is the baseline for the checks
    // below.
    SessionTotals before = totals;
    totals.tick(1, 3000, 3000, 0, 20, 70); // no maximum: air skipped
    EXPECT_EQ(totals.airCubicMeters, before.airCubicMeters);
    EXPECT_EQ(totals.revolutions, before.revolutions + 100);
    // The second still counts, but these speeds and this power add nothing. The infinite
    // temperature adds hot time without becoming the peak.
    totals.tick(1, nan, inf, 6000, nan, inf);
    // A NaN or negative duration drops the whole tick, so 99 shows up neither in the peak nor in
    // the hot time.
    totals.tick(nan, 3000, 3000, 6000, 20, 99);
    totals.tick(-1, 3000, 3000, 6000, 20, 99);
    EXPECT_EQ(totals.seconds, 3);
    EXPECT_EQ(totals.airCubicMeters, before.airCubicMeters);
    // The second 15.6 J comes from the tick without a maximum speed, which skips air alone.
    EXPECT_EQ(totals.heatJoules, before.heatJoules * 2);
    EXPECT_EQ(totals.hotSeconds, 1); // infinitely hot still counts as hot time
    EXPECT_EQ(totals.peakTemp, 70);
}

TEST(SessionTotalsTest, DisplayPairs) {
    test::LanguageGuard english("en");
    auto with = [](double air, double heat, double revs, double hot) {
        SessionTotals t;
        t.airCubicMeters = air;
        t.heatJoules = heat;
        t.revolutions = revs;
        t.hotSeconds = hot;
        return t;
    };
    using Pair = std::pair<std::string, std::string>;
    // The number of decimals is chosen from the unrounded value: 9.999 is below 10 and keeps two,
    // while 10 itself has none.
    EXPECT_EQ(with(9.999, 0, 0, 0).airDisplay(), (Pair{"10.00", "m³"}));
    EXPECT_EQ(with(10, 0, 0, 0).airDisplay(), (Pair{"10", "m³"}));
    EXPECT_EQ(with(12345.6, 0, 0, 0).airDisplay(), (Pair{"12,346", "m³"}));
    // 0.125 is exact in binary, so this is a true tie, and it goes to the even digit.
    EXPECT_EQ(with(0.125, 0, 0, 0).airDisplay(), (Pair{"0.12", "m³"}));
    EXPECT_EQ(with(0, 999.4, 0, 0).heatDisplay(), (Pair{"999", "J"}));
    // The unit is also chosen before rounding, so 999.5 stays in J and reads 1000; kJ starts at
    // 1000 itself.
    EXPECT_EQ(with(0, 999.5, 0, 0).heatDisplay(), (Pair{"1000", "J"}));
    EXPECT_EQ(with(0, 1000, 0, 0).heatDisplay(), (Pair{"1.0", "kJ"}));
    // A small negative value must not be shown as "-0".
    EXPECT_EQ(with(0, -0.4, 0, 0).heatDisplay(), (Pair{"0", "J"}));
    EXPECT_EQ(with(0, 0, 1500, 0).revsDisplay(), (Pair{"1.5k", "turns"}));
    EXPECT_EQ(with(0, 0, 999.5, 0).revsDisplay(), (Pair{"1000", "turns"}));
    EXPECT_EQ(with(0, 0, 0, 59.6).hotDisplay(), (Pair{"60", "s"}));
    EXPECT_EQ(with(0, 0, 0, 90).hotDisplay(), (Pair{"1.5", "min"}));
    EXPECT_EQ(with(nan, 0, 0, 0).airDisplay().first, "—");
}

TEST(SessionTotalsTest, ElapsedDisplay) {
    test::LanguageGuard english("en");
    struct Case {
        double seconds;
        const char* text;
    } cases[] = {{0, "0 s"},       {89.6, "90 s"},  {90, "2 min"},
                 {5399, "90 min"}, {5400, "1.5 h"}, {36000, "10.0 h"}};
    // Units change on the raw seconds, at 90 and 5400: 89.6 still reads as seconds, and 5399
    // rounds to 90 min rather than becoming 1.5 h.
    for (const auto& c : cases) {
        SessionTotals t;
        t.seconds = c.seconds;
        EXPECT_EQ(t.elapsedDisplay(), c.text) << c.seconds;
    }
}

TEST(ComparisonTest, HeatAndAirLadders) {
    test::LanguageGuard english("en");
    struct Case {
        double amount;
        const char* heat;
    } heat[] = {
        {20000, "≈ 2.2 espressos heated"}, {80000, "≈ 1 mug of tea boiled"},
        {2000, "≈ 0.2 espressos heated"},  {900, "not much yet"},
        {905, "≈ 0.1 espressos heated"},   {nan, "not much yet"},
        {9041.76, "≈ 1 espresso heated"},  {6000000, "≈ 11 kettles boiled"},
    };
    // One espresso is 9041.76 J, so 905 J is just over a tenth of one and 900 J just under, which
    // is too little to compare. An amount of exactly one drops the decimal and takes the singular.
    for (const auto& c : heat) {
        EXPECT_EQ(Comparison::heat(c.amount), c.heat) << c.amount;
    }
    EXPECT_EQ(Comparison::air(5600), "≈ 2.0 hot-air balloons");
    EXPECT_EQ(Comparison::air(30000), "≈ 11 hot-air balloons");
    EXPECT_EQ(Comparison::air(0.3), "≈ 1.5 bathtubs of air");
    EXPECT_EQ(Comparison::air(0.0007), "not much yet");
}

TEST(ComparisonTest, BladeTravelAndHotShare) {
    test::LanguageGuard english("en");
    EXPECT_EQ(Comparison::bladeTravel(3, 0.04), "not much yet"); // 0.75 m
    // The second argument is a radius in metres: 1000 × 2π × 0.04 is about 251 m.
    EXPECT_EQ(Comparison::bladeTravel(1000, 0.04), "blade tips travelled 251 m");
    EXPECT_EQ(Comparison::bladeTravel(10000, 0.04), "blade tips travelled 2.5 km");
    EXPECT_EQ(Comparison::bladeTravel(nan, 0.04), "not much yet");
    EXPECT_EQ(Comparison::hotShare(3, 600, TemperatureUnit::celsius), "0.5% of this session");
    EXPECT_EQ(Comparison::hotShare(60, 600, TemperatureUnit::celsius), "10% of this session");
    EXPECT_EQ(Comparison::hotShare(0, 600, TemperatureUnit::celsius), "never above 85°C this session");
    // A session of zero length has no share to divide out, so even 5 hot seconds give the "never"
    // text. The limit follows the unit: 85°C is 185°F.
    EXPECT_EQ(Comparison::hotShare(5, 0, TemperatureUnit::fahrenheit), "never above 185°F this session");
}

TEST(ComparisonTest, GermanTexts) {
    test::LanguageGuard german("de");
    EXPECT_EQ(Comparison::heat(20000), "≈ 2.2 Espressi erhitzt");
    // German puts a space before the percent sign, but the decimal point stays a point.
    EXPECT_EQ(Comparison::hotShare(3, 600, TemperatureUnit::celsius), "0.5 % dieser Sitzung");
    SessionTotals t;
    t.revolutions = 10;
    EXPECT_EQ(t.revsDisplay().second, "Umdr.");
}

} // namespace
