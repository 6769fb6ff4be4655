/*
 * Sends links through UrlCommand::perform with two counting callbacks, one that carries out the
 * command and one that shows the panel. Each table row supplies the answer of the first callback,
 * so success, refusal and a missing model are covered without a real one. The reply and both
 * counts are then compared with the row.
 */
#include <gtest/gtest.h>

#include "Norlo/AppCore/Services/UrlCommand.h"
#include "support/LanguageGuard.h"

using namespace norlo;

// A link is carried out as its command; one that cannot be (it does not read, or the command is refused)
// applies nothing, is answered with a refusal and brings the panel forward.
TEST(UrlCommandTest, RefusedLinksApplyNothingAndShowThePanel) {
    // Refusals are compared by their full English text, so the language is fixed for the whole
    // test.
    test::LanguageGuard english("en");
    const RemoteReply done(true, std::nullopt, "Every fan to maximum, for 30s.");
    const RemoteReply disabled =
        RemoteReply::refusal(RemoteReply::Code::disabled, "Control from other apps is turned off.");
    struct Case {
        const char* url;
        std::optional<RemoteReply> performed; // absent: no model to command
        bool expectPerformed;
        RemoteReply expected;
        bool expectPanel;
    } cases[] = {
        {"norlo://boost?for=30s", done, true, done, false},
        {"NORLO://BOOST?For=30s", done, true, done, false},
        {"norlo://boost", disabled, true, disabled, true},
        {"norlo://frobnicate", done, false,
         RemoteReply::refusal(RemoteReply::Code::refused,
                              RemoteUsageError::unknownVerb("frobnicate").message()),
         true},
        {"norlo://status", done, false,
         RemoteReply::refusal(RemoteReply::Code::refused, RemoteUsageError::statusInLink().message()), true},
        {"norlo://a b", done, false,
         RemoteReply::refusal(RemoteReply::Code::refused, "not a URL Norlo understands: norlo://a b"), true},
        {"norlo://boost", std::nullopt, false,
         RemoteReply::refusal(RemoteReply::Code::refused, "Norlo is busy; the command was not carried out."),
         true},
        // Another scheme's URL is not Norlo's to show anything for.
        {"https://example.org/boost", done, false,
         RemoteReply::refusal(RemoteReply::Code::refused, "not a norlo:// URL: https://example.org/boost"),
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        // Counters and not flags, so that a command carried out twice fails as well.
        int performed = 0, panels = 0;
        std::optional<RemoteCommand> got;
        UrlCommand::Perform perform;
        // Without an answer in the row, perform stays an empty std::function. It must not be
        // called; the busy refusal is expected instead.
        if (c.performed) {
            perform = [&](const RemoteCommand& command) {
                ++performed;
                got = command;
                return *c.performed;
            };
        }
        RemoteReply reply = UrlCommand::perform(c.url, perform, [&] { ++panels; });
        EXPECT_EQ(reply, c.expected);
        EXPECT_EQ(performed, c.expectPerformed ? 1 : 0);
        EXPECT_EQ(panels, c.expectPanel ? 1 : 0);
        if (got && got->verb == RemoteVerb::boost && std::string(c.url).find("30s") != std::string::npos) {
            EXPECT_EQ(got->seconds, 30.0);
        }
    }
}
