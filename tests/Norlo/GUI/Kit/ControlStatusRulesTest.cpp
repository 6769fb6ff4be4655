/*
 * Pins the wording and button choices ControlStatusRules makes for the fan control band, the
 * helper sheet and the fallback command. The band is chosen by ControlAvailability, the sheet by
 * HelperStatus and whether an action is running, and the command by HelperStatus, an install
 * failure flag and the executable's path. The tests call the rules directly and build no widgets,
 * so a changed sentence or symbol shows up here first.
 */
#include <gtest/gtest.h>

#include "Norlo/GUI/Kit/ControlStatusRules.h"
#include "support/LanguageGuard.h"

using namespace norlo;

TEST(ControlStatusRulesTest, BandSentenceAndButtonPerAvailability) {
    test::LanguageGuard english("en");
    const std::pair<ControlAvailability, ControlBandText> cases[] = {
        {ControlAvailability::available, {"Fan control is on.", "Details…"}},
        {ControlAvailability::needsHelper,
         {"Fan control needs a one-time helper. Norlo can monitor everything until then.", "Set up…"}},
        {ControlAvailability::helperSilent,
         {"The helper is installed but not answering, so fan control is off.", "Reinstall…"}},
        {ControlAvailability::helperStale,
         {"The helper was installed by a different build of Norlo.", "Update…"}},
        {ControlAvailability::refused, {"The Mac refused the last fan command.", "Details…"}},
    };
    // The enum value is printed as an int so a failure names the row it came from.
    for (const auto& [availability, text] : cases) {
        EXPECT_EQ(ControlStatusRules::band(availability), text) << int(availability);
    }
}

TEST(ControlStatusRulesTest, SheetPerHelperStatus) {
    test::LanguageGuard english("en");
    struct Case {
        HelperStatus status;
        std::string headline;
        std::string install;
        std::string_view symbol;
        bool remove;
        std::string close;
    };
    // Only notInstalled hides the remove button, as there is nothing to remove, and only current
    // closes with "Done" instead of "Not now".
    const Case cases[] = {
        {HelperStatus::notInstalled, "Turn on fan control", "Install the helper", "lock.open", false,
         "Not now"},
        {HelperStatus::silent, "The helper is not answering", "Reinstall the helper", "arrow.clockwise", true,
         "Not now"},
        {HelperStatus::stale, "The helper is from another build", "Update the helper", "arrow.clockwise",
         true, "Not now"},
        {HelperStatus::current, "Fan control is on", "Reinstall the helper", "arrow.clockwise", true, "Done"},
    };
    for (const auto& c : cases) {
        auto t = ControlStatusRules::sheet(c.status, false);
        EXPECT_EQ(t.headline, c.headline);
        EXPECT_EQ(t.installTitle, c.install);
        EXPECT_EQ(t.installSymbol, c.symbol);
        EXPECT_EQ(t.showsRemove, c.remove);
        // The remove title and symbol are filled in for each status, even where showsRemove is
        // false, so showsRemove alone decides whether the button appears.
        EXPECT_EQ(t.removeTitle, "Remove the helper");
        EXPECT_EQ(t.removeSymbol, "trash");
        EXPECT_EQ(t.closeTitle, c.close);
        EXPECT_FALSE(t.paragraph.empty());
        // The note names the helper's Linux place and systemd, never the Mac's.
        EXPECT_EQ(t.note.find("Library"), std::string::npos);
        EXPECT_EQ(t.note.find("launchd"), std::string::npos);
        EXPECT_EQ(t.note.find("macOS"), std::string::npos);
        EXPECT_NE(t.note.find("/usr/local/libexec/norlo"), std::string::npos) << t.note;
    }
    // While either action runs, both buttons show progress.
    auto busy = ControlStatusRules::sheet(HelperStatus::current, true);
    // The same status reads "Reinstall the helper" when idle, so here the busy flag must win over
    // the status text.
    EXPECT_EQ(busy.installTitle, "Installing…");
    EXPECT_EQ(busy.installSymbol, "hourglass");
    EXPECT_EQ(busy.removeTitle, "Removing…");
    EXPECT_EQ(busy.removeSymbol, "hourglass");
}

// A current helper normally gets the removal command. After a failed install the user still needs
// the install command, so the flag overrides the status.
TEST(ControlStatusRulesTest, FallbackCommandAfterAFailedInstallIsTheInstallCommand) {
    std::optional<std::string> exe = std::string("/opt/norlo/norlo");
    // This string is the reference for the two equality checks below, which therefore cover the
    // whole command and not just its option.
    std::string install = ControlStatusRules::command(HelperStatus::notInstalled, false, exe);
    std::string remove = ControlStatusRules::command(HelperStatus::current, false, exe);
    EXPECT_NE(install.find("--install-helper"), std::string::npos) << install;
    EXPECT_NE(remove.find("--remove-helper"), std::string::npos) << remove;
    EXPECT_EQ(ControlStatusRules::command(HelperStatus::current, true, exe), install);
    // A stale helper is installed too, yet it gets the install command without any failure,
    // because updating means installing again.
    EXPECT_EQ(ControlStatusRules::command(HelperStatus::stale, false, exe), install);
    EXPECT_EQ(ControlStatusRules::logLine(), "Log: /var/log/norlo-helper.log");
}
