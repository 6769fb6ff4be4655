/*
 * Checks how numbers become text and text becomes numbers, together with the machine name and menu
 * value rules. Formatting takes its decimal separator from an explicit NumberLocale, not from the
 * process-wide C locale, and one test switches that locale to prove it. Temperatures and fan
 * speeds round ties differently, so their expected values are not interchangeable.
 */
#include <clocale>

#include <gtest/gtest.h>

#include "NorloCore/MachineName.h"
#include "NorloCore/NumberFormat.h"
#include "NorloCore/SettingsRules.h"
#include "NorloCore/TemperatureUnit.h"

using namespace norlo;

namespace {

// The cases below hold references to these two, so they must outlive every table.
const NumberLocale dot = NumberLocale::posix();
const NumberLocale comma{","};

// Exact ties go to the even digit, a small negative value keeps its sign as "-0", and thousands
// are not grouped. 20 degrees Celsius gives 20 * 9 / 5 + 32 = 68.
TEST(NumberFormatTest, Temperatures) {
    struct Case {
        TemperatureUnit unit;
        double celsius;
        int decimals;
        const NumberLocale& locale;
        const char* text;
    } cases[] = {
        {TemperatureUnit::fahrenheit, 20, 0, dot, "68°F"},
        {TemperatureUnit::celsius, 62.45, 1, dot, "62.5°C"}, // the binary value lies above the half
        {TemperatureUnit::celsius, 36.6, 1, comma, "36,6°C"},
        {TemperatureUnit::celsius, -0.3, 0, dot, "-0°C"},
        {TemperatureUnit::celsius, 2.5, 0, dot, "2°C"},      // exact tie to even
        {TemperatureUnit::celsius, 1234.5, 1, comma, "1234,5°C"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatTemperature(c.unit, c.celsius, c.decimals, c.locale), c.text) << c.celsius;
    }
    EXPECT_EQ(localizedDecimal(0.125, 2, dot), "0.12");
    EXPECT_EQ(parseTemperatureUnit("fahrenheit"), TemperatureUnit::fahrenheit);
    EXPECT_EQ(parseTemperatureUnit("Celsius"), std::nullopt);
}

// Here halves go away from zero (1234.5 to 1,235 and -1500.5 to -1,501), thousands are grouped by
// commas, and -0.4 loses its sign.
TEST(NumberFormatTest, RPM) {
    struct Case {
        double rpm;
        const char* text;
    } cases[] = {{1234.5, "1,235"},       {999.4, "999"},       {999.5, "1,000"}, {12345678, "12,345,678"},
                 {-1500.5, "-1,501"},     {-0.4, "0"},          {0, "0"},         {100, "100"}};
    for (const auto& c : cases) {
        EXPECT_EQ(formatRPM(c.rpm), c.text) << c.rpm;
    }
}

TEST(NumberFormatTest, LocaleSeparatorFromICU) {
    EXPECT_EQ(NumberLocale::of("de_DE").decimalSeparator, ",");
    EXPECT_EQ(NumberLocale::of("en_US").decimalSeparator, ".");
}

TEST(NumberFormatTest, IndependentOfTheCLocale) {
    const char* names[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "de_DE"};
    const char* set = nullptr;
    for (const char* n : names) {
        // setlocale returns null for a locale that is not installed, so the first name that works
        // is used.
        if (std::setlocale(LC_NUMERIC, n)) {
            set = n;
            break;
        }
    }
    if (!set) {
        GTEST_SKIP() << "no locale with a comma decimal separator is installed";
    }
    EXPECT_EQ(localizedDecimal(36.6, 1, dot), "36.6");
    EXPECT_EQ(formatRPM(1234.5), "1,235");
    EXPECT_EQ(parseDouble("2.5"), 2.5);
    // The C locale belongs to the whole process, so it is put back for later tests. The checks
    // above are EXPECT, which lets this line run even when one fails.
    std::setlocale(LC_NUMERIC, "C");
}

// The whole text must be a number; trailing characters or an empty text give nullopt.
TEST(NumberFormatTest, StrictParsing) {
    EXPECT_EQ(parseDouble("12.5"), 12.5);
    EXPECT_EQ(parseDouble("12.5x"), std::nullopt);
    EXPECT_EQ(parseDouble(""), std::nullopt);
    EXPECT_EQ(parseInteger("-42"), -42);
    EXPECT_EQ(parseInteger("4.2"), std::nullopt);
    // 1010 / 20 = 50.5 becomes 51 steps, so 1020; rounding to even would give 1000.
    EXPECT_EQ(roundToStep(1010, 20), 1020); // halves away from zero
    EXPECT_EQ(roundToStep(-1010, 20), -1020);
}

// Marks in brackets, the word CPU and everything from the @ on are dropped, and runs of spaces
// shrink to one. A blank first name gives way to the trimmed second, and with neither a fixed text
// is used.
TEST(MachineNameTest, Rules) {
    EXPECT_EQ(MachineName::shortName("  Intel(R) Core(TM)   i7-8700 CPU @ 3.20GHz ", std::nullopt), "Intel Core i7-8700");
    EXPECT_EQ(MachineName::shortName("AMD Ryzen 7 @ 4GHz", std::nullopt), "AMD Ryzen 7");
    EXPECT_EQ(MachineName::shortName("   ", " Mac14,2\n"), "Mac14,2");
    EXPECT_EQ(MachineName::shortName(std::nullopt, std::nullopt), "This Mac");
}

TEST(SettingsRulesTest, MenuValueMigrationAndRawTexts) {
    using MV = SettingsRules::MenuValue;
    // With both flags set the temperature wins; the second flag alone gives the fan.
    EXPECT_EQ(SettingsRules::migrateMenuValue(true, true), MV::temp);
    EXPECT_EQ(SettingsRules::migrateMenuValue(false, false), MV::none);
    EXPECT_EQ(SettingsRules::migrateMenuValue(false, true), MV::fan);
    EXPECT_EQ(parseMenuValue("temp"), MV::temp);
    EXPECT_EQ(parseMenuValue("fan"), MV::fan);
    EXPECT_EQ(parseMenuValue("none"), MV::none);
    EXPECT_EQ(parseMenuValue("TEMP"), std::nullopt);
}

} // namespace
