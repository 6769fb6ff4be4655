/*
 * Checks which role the program takes from its command line, comparing each parsed mode, with its
 * owner id or error text, against a table.
 */
#include <gtest/gtest.h>

#include "NorloSMC/HelperMode.h"

using namespace norlo;

TEST(HelperModeTest, ChoosesTheRoleFromAnyArgument) {
    using M = HelperMode;
    const std::string needs = "--smc-helper needs --owner-uid <uid>";
    // Where flags meet, install wins over remove, remove over hand-back, and hand-back over the
    // daemon; words that are no known flag leave the application role. The owner id takes digits
    // alone, so "+501" is refused, and has to fit 32 bits: 4294967295 passes and 4294967296 does
    // not. Zero is a valid number but gets a message of its own, since root cannot be the owner. A
    // bad first id is not rescued by a good second one.
    struct Case {
        std::vector<std::string> args;
        HelperMode mode;
    } cases[] = {
        {{"norlo"}, {M::App{}}},
        {{"norlo", "status"}, {M::App{}}},
        {{"norlo", "--smc-helper", "--owner-uid", "501"}, {M::Helper{501}}},
        {{"norlo", "--owner-uid", "501", "--smc-helper"}, {M::Helper{501}}},
        {{"norlo", "--smc-helper", "--owner-uid", "4294967295"}, {M::Helper{4294967295u}}},
        {{"norlo", "--smc-helper", "--owner-uid", "0"}, {M::Invalid{"--owner-uid 0 is not a login account"}}},
        {{"norlo", "--smc-helper", "--owner-uid", "-1"}, {M::Invalid{needs}}},
        {{"norlo", "--smc-helper", "--owner-uid", "+501"}, {M::Invalid{needs}}},
        {{"norlo", "--smc-helper", "--owner-uid", "5o1"}, {M::Invalid{needs}}},
        {{"norlo", "--smc-helper", "--owner-uid", "4294967296"}, {M::Invalid{needs}}},
        {{"norlo", "--smc-helper", "--owner-uid", ""}, {M::Invalid{needs}}},
        {{"norlo", "--smc-helper"}, {M::Invalid{needs}}},
        {{"norlo", "--smc-helper", "--owner-uid"}, {M::Invalid{needs}}},
        // The first --owner-uid counts.
        {{"norlo", "--smc-helper", "--owner-uid", "x", "--owner-uid", "501"}, {M::Invalid{needs}}},
        {{"norlo", "--smc-helper", "--remove-helper"}, {M::Remove{}}},
        {{"norlo", "--remove-helper", "--install-helper"}, {M::Install{}}},
        // The service manager's hand-back after the daemon ended: needs no owner, and the installer's
        // flags still win.
        {{"norlo", "--hand-back-fans"}, {M::HandBack{}}},
        {{"norlo", "--smc-helper", "--owner-uid", "501", "--hand-back-fans"}, {M::HandBack{}}},
        {{"norlo", "--hand-back-fans", "--remove-helper"}, {M::Remove{}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HelperMode::parse(c.args), c.mode) << ::testing::PrintToString(c.args);
}
