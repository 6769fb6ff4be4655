/*
 * Checks the wording that SettingsTexts hands to the settings screen, calling its functions
 * directly with no widget built. Every test first fixes the language to English, because the
 * expected strings are English literals. The inputs are plain values (visibility flags, a count, a
 * helper status, a temperature unit), so a failure here points at the text rules and not at the
 * view that shows them.
 */
#include <gtest/gtest.h>

#include "Norlo/GUI/Settings/SettingsTexts.h"
#include "support/LanguageGuard.h"

using namespace norlo;

TEST(SettingsTextsTest, MenuBarNoteWarnsOnlyWhenNothingIsOnScreen) {
    test::LanguageGuard english("en");
    const std::string usual = "Where the icon lives when the notch band is off.";
    // Counts through all eight combinations of the three flags, one bit each. For example 5 is
    // binary 101: dock and notch on, bar off, which expects the usual note. Only 0, with all three
    // off, expects the warning.
    for (int bits = 0; bits < 8; ++bits) {
        bool dock = (bits & 1) != 0, bar = (bits & 2) != 0, notch = (bits & 4) != 0;
        std::string note = SettingsTexts::menuBarNote(dock, bar, notch);
        if (bits == 0) {
            // rfind with position 0 can match only at the start, so this is a starts-with test;
            // the rest of the warning may be reworded freely.
            EXPECT_EQ(note.rfind("Norlo is running with nothing on screen.", 0), 0u) << note;
        } else {
            EXPECT_EQ(note, usual) << bits;
        }
    }
    EXPECT_EQ(SettingsTexts::orderNote(0), "Show more than one to arrange them.");
    EXPECT_EQ(SettingsTexts::orderNote(1), "Show more than one to arrange them.");
    EXPECT_EQ(SettingsTexts::orderNote(2), "Left to right, as they appear.");
}

TEST(SettingsTextsTest, HelperRowByStatus) {
    test::LanguageGuard english("en");
    struct Case {
        HelperStatus status;
        std::string notePrefix;
        std::optional<std::string> badge;
        std::string action;
        bool attention, remove;
    } cases[] = {
        {HelperStatus::notInstalled, "Not installed.", "SET UP", "Install\u2026", true, false},
        {HelperStatus::silent, "Installed but not answering", "NOT ANSWERING", "Reinstall\u2026", true, true},
        {HelperStatus::stale, "Answering, but", "OUT OF DATE", "Update\u2026", true, true},
        {HelperStatus::current, "Installed, answering, and this build.", std::nullopt, "Reinstall\u2026",
         false, true},
    };
    // Notes are matched by their opening words only, while badge and action must match whole; a
    // status without a badge gives nullopt, not an empty string.
    for (const auto& c : cases) {
        EXPECT_EQ(SettingsTexts::helperNote(c.status).rfind(c.notePrefix, 0), 0u);
        EXPECT_EQ(SettingsTexts::helperBadge(c.status), c.badge);
        EXPECT_EQ(SettingsTexts::helperActionTitle(c.status), c.action);
        EXPECT_EQ(SettingsTexts::helperNeedsAttention(c.status), c.attention);
        EXPECT_EQ(SettingsTexts::offersRemove(c.status), c.remove);
    }
    // On simulated fans every command works without the helper: no "refused", nothing to set up.
    EXPECT_EQ(SettingsTexts::helperNote(HelperStatus::notInstalled, true).find("refused"), std::string::npos);
    EXPECT_EQ(SettingsTexts::helperBadge(HelperStatus::notInstalled, true), std::nullopt);
    EXPECT_FALSE(SettingsTexts::helperNeedsAttention(HelperStatus::notInstalled, true));
    EXPECT_TRUE(SettingsTexts::helperNeedsAttention(HelperStatus::silent, true))
        << "a silent helper still is";
}

TEST(SettingsTextsTest, SafetyNoteFollowsTheUnit) {
    test::LanguageGuard english("en");
    EXPECT_EQ(SettingsTexts::safetyNote(TemperatureUnit::celsius),
              "Hands every fan back to the system above 95°C, whatever the curve says. 98°C is a hard "
              "backstop no setting can turn off.");
    // 98 °C is 208.4 °F: whole degrees.
    EXPECT_EQ(SettingsTexts::safetyNote(TemperatureUnit::fahrenheit),
              "Hands every fan back to the system above 203°F, whatever the curve says. 208°F is a hard "
              "backstop no setting can turn off.");
}
