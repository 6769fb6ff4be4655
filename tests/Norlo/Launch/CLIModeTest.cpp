#include <algorithm>

#include <gtest/gtest.h>

#include "Norlo/Launch/AppVersion.h"
#include "Norlo/Launch/CLIMode.h"
#include "support/EnvironmentGuard.h"
#include "support/FakeSysfs.h"
#include "support/TempDir.h"

using namespace norlo;

namespace {

struct Run {
    std::optional<int> status;
    std::string out, err;
    int sent = 0;
};

Run run(std::vector<std::string> words, CLIMode::SendResult answer = {}) {
    Run r;
    words.insert(words.begin(), "/usr/bin/norlo");
    r.status = CLIMode::execute(
        words,
        [&](const RemoteCommand&) {
            ++r.sent;
            return answer;
        },
        r.out, r.err);
    return r;
}

CLIMode::SendResult replying(RemoteReply reply) {
    return {std::move(reply), CLIMode::SendFailure::notRunning};
}

TEST(CLIModeTest, GoesOnAsTheApplicationWithoutWords) {
    EXPECT_EQ(run({}).status, std::nullopt);
    EXPECT_EQ(run({"-psn_0_123456"}).status, std::nullopt);
}

TEST(CLIModeTest, HelpVersionAndUsageErrors) {
    for (const char* h : {"help", "--help", "-h"}) {
        auto r = run({h, "boost"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, CLIMode::usageText() + "\n");
        EXPECT_EQ(r.sent, 0);
    }
    EXPECT_NE(
        CLIMode::usageText().find("norlo preset  <Silent|Balanced|Cool|Max> [--for <duration> | --hold]\n"),
        std::string::npos);
    EXPECT_NE(CLIMode::usageText().back(), '\n'); // no line feed after the last line

    auto v = run({"version"});
    EXPECT_EQ(v.status, 0);
    EXPECT_EQ(v.out, AppVersion::shortVersion() + "\n");

    auto set = run({"set"});
    EXPECT_EQ(set.status, 1);
    EXPECT_EQ(set.err, "norlo: set needs --rpm <n>\n");
    EXPECT_EQ(set.sent, 0);
}

// Verbs and options are matched one way: without regard to case, as URLs and preset names are.
TEST(CLIModeTest, WordsMatchWithoutRegardToCase) {
    for (const char* h : {"HELP", "Help", "--HELP", "-H"}) {
        auto r = run({h});
        EXPECT_EQ(r.status, 0) << h;
        EXPECT_EQ(r.out, CLIMode::usageText() + "\n") << h;
    }
    for (const char* v : {"VERSION", "--Version"}) {
        auto r = run({v});
        EXPECT_EQ(r.status, 0) << v;
        EXPECT_EQ(r.out, AppVersion::shortVersion() + "\n") << v;
    }
    RemoteStatus status;
    status.mode = "auto";
    auto json = run({"STATUS", "--JSON"}, replying(RemoteReply(true, std::nullopt, "Auto.", status)));
    EXPECT_EQ(json.status, 0);
    EXPECT_EQ(json.out.front(), '{') << json.out;
    auto preset = run({"Preset", "COOL", "--For", "5M"}, replying(RemoteReply(true, std::nullopt, "Cool.")));
    EXPECT_EQ(preset.status, 0) << preset.err;
    auto unknown = run({"HELPME"});
    EXPECT_EQ(unknown.status, 1);
    EXPECT_NE(unknown.err.find("\"HELPME\""), std::string::npos) << "named as typed";
}

// A refusal says what was refused and why (the application's sentence), and where to change it.
TEST(CLIModeTest, RefusalsSayWhereToChangeWhatRefused) {
    test::EnvironmentGuard config("XDG_CONFIG_HOME", "/srv/ada/config");
    auto off = run({"status"}, replying(RemoteReply::refusal("disabled", "Control is off.")));
    EXPECT_EQ(off.status, 3);
    EXPECT_EQ(off.err.rfind("norlo: Control is off.\n", 0), 0u) << off.err;
    for (const char* place : {"\"Control from other apps\"", "FROM OTHER APPS", "Settings",
                              "\"norlo.remoteControl\": true", "/srv/ada/config/norlo/defaults.json"}) {
        EXPECT_NE(off.err.find(place), std::string::npos) << place << " in: " << off.err;
    }
    auto helper = run({"boost"}, replying(RemoteReply::refusal("no_control", "No control.")));
    EXPECT_EQ(helper.status, 4);
    EXPECT_EQ(helper.err.rfind("norlo: No control.\n", 0), 0u) << helper.err;
    // The helper is offered only where none is installed: with one, "no_control" means the SMC stopped
    // answering or the driver takes no speeds, which installing it would not change.
    const auto noControl = RemoteReply::refusal("no_control", "No control.");
    EXPECT_NE(CLIMode::refusalHint(noControl, false).find(" --install-helper\n"), std::string::npos);
    EXPECT_EQ(CLIMode::refusalHint(noControl, true), "");
    auto version = run({"boost"}, replying(RemoteReply::refusal("version", "Mismatch.")));
    EXPECT_EQ(version.status, 5);
    EXPECT_GT(std::count(version.err.begin(), version.err.end(), '\n'), 1) << version.err;
    // Nothing to change for these: the sentence alone.
    for (const char* code : {"no_fans", "refused"}) {
        auto r = run({"boost"}, replying(RemoteReply::refusal(code, "No.")));
        EXPECT_EQ(r.err, "norlo: No.\n") << code;
    }
}

TEST(CLIModeTest, RepliesDecideTheStatus) {
    struct Case {
        std::vector<std::string> words;
        CLIMode::SendResult answer;
        int status;
        std::string out, err;
    } cases[] = {
        {{"boost"},
         replying(RemoteReply(true, std::nullopt, "Every fan to maximum, for 1m.")),
         0,
         "Every fan to maximum, for 1m.\n",
         ""},
        {{"boost"}, replying(RemoteReply::refusal("no_fans", "No fans.")), 4, "", "norlo: No fans.\n"},
        {{"auto"},
         replying(RemoteReply::refusal("refused", "Not permitted.")),
         5,
         "",
         "norlo: Not permitted.\n"},
        {{"auto"}, replying(RemoteReply(false, std::nullopt, "Odd.")), 5, "", "norlo: Odd.\n"},
        {{"status"},
         {std::nullopt, CLIMode::SendFailure::notRunning},
         2,
         "",
         "norlo: Norlo is not running\n  start it with: norlo &\n"},
        {{"status"},
         {std::nullopt, CLIMode::SendFailure::unreadable},
         2,
         "",
         "norlo: Norlo is not running\n  start it with: norlo &\n"},
        // Busy, not gone: it must not claim the application is not running.
        {{"boost"},
         {std::nullopt, CLIMode::SendFailure::timedOut},
         5,
         "",
         "norlo: Norlo did not answer in time; the command may still be carried out\n"},
    };
    for (const auto& c : cases) {
        auto r = run(c.words, c.answer);
        EXPECT_EQ(r.status, c.status) << c.words[0];
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
    }
    // Refused by the settings (3) or for want of fan control (4): the sentence comes first.
    for (auto [code, status] : {std::pair{"disabled", 3}, std::pair{"no_control", 4}}) {
        auto r = run({"auto"}, replying(RemoteReply::refusal(code, "Refused.")));
        EXPECT_EQ(r.status, status) << code;
        EXPECT_EQ(r.err.rfind("norlo: Refused.\n  ", 0), 0u) << r.err;
    }
}

TEST(CLIModeTest, StatusJsonPrintsTheStatusAloneWithSortedKeys) {
    RemoteStatus status;
    status.mode = "auto";
    status.fans.push_back({0, "Left fan", 1800, 6000});
    auto r = run({"status", "--json"}, replying(RemoteReply(true, std::nullopt, "Auto.", status)));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.front(), '{');
    EXPECT_LT(r.out.find("\"fans\""), r.out.find("\"mode\""));
    EXPECT_EQ(r.out.find("Auto."), std::string::npos);
    // Only status prints JSON.
    auto b = run({"boost"}, replying(RemoteReply(true, std::nullopt, "Boost.", status)));
    EXPECT_EQ(b.out, "Boost.\n");
}

// Installing the helper is offered after a "no_control" refusal only where it would help: not where the
// kernel's driver keeps the fans to itself (Apple silicon with fan_control off), where root could not set
// a speed either.
TEST(CLIModeTest, TheHelperIsNotOfferedWhereTheDriverKeepsTheFans) {
    const auto noControl = replying(RemoteReply::refusal("no_control", "No control."));
    for (bool fanControl : {false, true}) {
        test::TempDir root;
        test::FakeSysfs::make(test::FakeSysfs::Layout::macsmcHwmon, root.path(), {{1200, 6200, 2000, "Fan"}},
                              {{"NAND Flash Temperature", "41000"}}, fanControl);
        test::EnvironmentGuard sysfs("NORLO_SYSFS_ROOT", root.path());
        auto r = run({"boost"}, noControl);
        EXPECT_EQ(r.status, 4);
        const bool offered = r.err.find("--install-helper") != std::string::npos;
        EXPECT_EQ(offered, fanControl && !CLIMode::helperInstalled()) << r.err;
    }
}

} // namespace
