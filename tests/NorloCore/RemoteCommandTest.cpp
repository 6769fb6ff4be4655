/*
 * Checks how an invocation, given as words or as a norlo URL, becomes a RemoteCommand or a
 * RemoteUsageError, and how the command then travels as JSON. One table drives the grammar: parsed
 * picks the words or the URL, and the loop compares either the whole command or the refusal's kind
 * and text. The JSON tests cover both directions, with encoding throwing on numbers JSON cannot
 * hold and decoding answering nullopt for a wrong shape.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <variant>

#include <nlohmann/json.hpp>

#include "NorloCore/JsonFields.h"
#include "NorloCore/RemoteCommand.h"

using namespace norlo;

namespace {

using Verb = RemoteVerb;
using Kind = RemoteUsageError::Kind;

// Builds the command a case expects. The defaults stand for absent fields, so a case spells out
// only what the parser should fill in, including the 60 seconds it supplies when neither --for nor
// --hold is given. A held command has no seconds at all.
RemoteCommand cmd(Verb verb, std::optional<double> seconds, bool hold,
                  std::optional<double> rpm = std::nullopt, std::optional<int> fan = std::nullopt,
                  std::optional<std::string> presetID = std::nullopt, bool json = false) {
    // The values go in by position, so this list must stay in step with RemoteCommand's own order;
    // seconds and rpm have the same type, and swapping them would still compile.
    return RemoteCommand{verb, seconds, hold, rpm, fan, std::move(presetID), json};
}

// The kind and the exact printed text a refused case must produce.
struct Refusal {
    Kind kind;
    std::string message;
};

struct GrammarCase {
    // Words after the program path, or one URL when url is set.
    std::vector<std::string> words;
    // The alternative held here decides what the case demands: a RemoteCommand means the input
    // must be accepted, a Refusal that it must throw.
    std::variant<RemoteCommand, Refusal> expected;
    // Null selects the words, even when they are empty: an empty list without a URL is the "no
    // command" case.
    const char* url = nullptr;
};

// These are std::string rather than character pointers because the cases join literals to them
// with +. The names stand in the order the refusals list them.
const std::string presets = "Silent, Balanced, Cool, Max";
// Begins with a space because the quoted input goes in front, as in "25h" is not a duration.
const std::string durationHelp = " is not a duration between 1s and 24h — try 5s, 10m, 2h, or --hold";
const std::string rpmHelp = " is not a speed: --rpm takes a number such as 2400";

// Runs the parser overload that fits the case and lets its RemoteUsageError through to the caller.
// When a URL is set, the words are ignored.
RemoteCommand parsed(const GrammarCase& c) {
    if (c.url != nullptr) {
        auto url = Url::parse(c.url);
        if (!url) {
            // Not a RemoteUsageError, so the handlers in the grammar test do not catch it, and a
            // mistyped URL in the table cannot pass for an expected refusal.
            throw std::runtime_error("not a URL");
        }
        return RemoteCommand::parse(*url);
    }
    return RemoteCommand::parse(c.words);
}

// Names a case in failure output. Brackets around each word make empty words and stray spaces
// visible: set, --rpm, " 2000" gives norlo [set] [--rpm] [ 2000].
std::string describe(const GrammarCase& c) {
    if (c.url != nullptr) {
        return c.url;
    }
    std::string text = "norlo";
    for (const auto& word : c.words) {
        text += " [" + word + "]";
    }
    return text;
}

// Order of checks matters in several cases. --for together with --hold is reported first, even for
// auto, which takes neither; auto with --hold alone is an unknown option. A preset name is judged
// before the options after it, so "preset turbo --bogus" complains about turbo. An option takes
// the next word whatever it looks like: "--for --hold" is a bad duration and "--rpm -5" a speed
// out of range. When --for or --rpm is repeated the last one wins, so 1s then 2s gives 2 seconds.
TEST(RemoteCommandTest, GrammarAcceptsAndRefusesInvocations) {
    // Speeds from 0 to 12000 are accepted, both ends included. The check uses the unrounded number
    // while the message shows a rounded one, so 12000.5 is refused as "12000 rpm" and -0.5 as "0
    // rpm". 1e400 becomes infinity and is out of range, whereas 1e-400 becomes 0 and is accepted.
    // In a URL the command may stand as host or as path, and a path after a host is ignored. A
    // hold key turns holding on unless its value is 0 or false in any case, so "hold" alone and
    // "hold=no" both hold.
    const GrammarCase cases[] = {
        // Lasting: default, held, named.
        {{"boost"}, cmd(Verb::boost, 60, false)},
        {{"boost", "--hold"}, cmd(Verb::boost, std::nullopt, true)},
        {{"boost", "--for", "2m"}, cmd(Verb::boost, 120, false)},
        {{"BOOST"}, cmd(Verb::boost, 60, false)},
        {{"Boost", "--for", "90"}, cmd(Verb::boost, 90, false)},
        {{"boost", "--for", "1s", "--for", "2s"}, cmd(Verb::boost, 2, false)},
        {{"boost", "--for", "5s", "--hold"},
         Refusal{Kind::forAndHold, "--for and --hold cannot both be given"}},
        {{"set", "--hold", "--for", "5s"},
         Refusal{Kind::forAndHold, "--for and --hold cannot both be given"}},
        {{"auto", "--hold", "--for", "5s"},
         Refusal{Kind::forAndHold, "--for and --hold cannot both be given"}},
        {{"boost", "--rpm", "3000"}, cmd(Verb::boost, 60, false)},
        {{"boost", "--fan", "1"}, Refusal{Kind::unknownFlag, "unknown option \"--fan\""}},
        {{"boost", "--json"}, cmd(Verb::boost, 60, false)},
        {{"boost", "now"}, Refusal{Kind::unexpectedArgument, "unexpected argument \"now\""}},
        // A speed without --rpm before it says where it goes; a number elsewhere is only unexpected.
        {{"set", "3000"},
         Refusal{Kind::speedWithoutOption,
                 "unexpected argument \"3000\" — a speed goes after --rpm: norlo set --rpm 3000"}},
        {{"boost", "30"}, Refusal{Kind::unexpectedArgument, "unexpected argument \"30\""}},
        {{"boost", "-x"}, Refusal{Kind::unknownFlag, "unknown option \"-x\""}},
        // Options are matched without regard to case, as verbs, preset names and URLs are.
        {{"boost", "--FOR", "5s"}, cmd(Verb::boost, 5, false)},
        {{"SET", "--RPM", "2000", "--Fan", "1", "--HOLD"}, cmd(Verb::set, std::nullopt, true, 2000, 1)},
        {{"status", "--JSON"},
         cmd(Verb::status, std::nullopt, false, std::nullopt, std::nullopt, std::nullopt, true)},
        {{"auto", "--RPM", "3000"}, Refusal{Kind::unknownFlag, "unknown option \"--rpm\""}},
        {{"boost", "--Bogus"}, Refusal{Kind::unknownFlag, "unknown option \"--Bogus\""}},
        {{"boost", "--for"}, Refusal{Kind::missingValue, "--for needs a value"}},
        {{"boost", "--for", "--hold"}, Refusal{Kind::badDuration, "\"--hold\"" + durationHelp}},
        {{"boost", "--for", "25h"}, Refusal{Kind::badDuration, "\"25h\"" + durationHelp}},
        {{"boost", "--for", "soon"}, Refusal{Kind::badDuration, "\"soon\"" + durationHelp}},
        // set: speed range and reading, fans.
        {{"set", "--rpm", "0"}, cmd(Verb::set, 60, false, 0)},
        {{"set", "--rpm", "12000"}, cmd(Verb::set, 60, false, 12000)},
        {{"set", "--rpm", "2.4e3", "--fan", "0", "--hold"}, cmd(Verb::set, std::nullopt, true, 2400, 0)},
        {{"set", "--rpm", "+2400.5"}, cmd(Verb::set, 60, false, 2400.5)},
        {{"set", "--rpm", "2000", "--rpm", "2500"}, cmd(Verb::set, 60, false, 2500)},
        {{"set", "--rpm", "2000", "--fan", "+1"}, cmd(Verb::set, 60, false, 2000, 1)},
        {{"set", "--rpm", "12001"}, Refusal{Kind::rpmOutOfRange, "12001 rpm is outside 0–12000"}},
        {{"set", "--rpm", "12000.5"}, Refusal{Kind::rpmOutOfRange, "12000 rpm is outside 0–12000"}},
        {{"set", "--rpm", "-5"}, Refusal{Kind::rpmOutOfRange, "-5 rpm is outside 0–12000"}},
        {{"set", "--rpm", "-0.5"}, Refusal{Kind::rpmOutOfRange, "0 rpm is outside 0–12000"}},
        {{"set", "--rpm", "1e400"}, Refusal{Kind::rpmOutOfRange, "inf rpm is outside 0–12000"}},
        {{"set", "--rpm", "-1e400"}, Refusal{Kind::rpmOutOfRange, "-inf rpm is outside 0–12000"}},
        {{"set", "--rpm", "1e20"},
         Refusal{Kind::rpmOutOfRange, "100000000000000000000 rpm is outside 0–12000"}},
        {{"set", "--rpm", "nan"}, Refusal{Kind::rpmOutOfRange, "nan rpm is outside 0–12000"}},
        {{"set", "--rpm", "1e-400"}, cmd(Verb::set, 60, false, 0)},
        {{"set", "--rpm", "fast"}, Refusal{Kind::badRPM, "\"fast\"" + rpmHelp}},
        {{"set", "--rpm", " 2000"}, Refusal{Kind::badRPM, "\" 2000\"" + rpmHelp}},
        {{"set", "--rpm", "2000 "}, Refusal{Kind::badRPM, "\"2000 \"" + rpmHelp}},
        {{"set", "--rpm", "+-5"}, Refusal{Kind::badRPM, "\"+-5\"" + rpmHelp}},
        {{"set", "--rpm", "0x10"}, Refusal{Kind::badRPM, "\"0x10\"" + rpmHelp}},
        {{"set", "--rpm", ""}, Refusal{Kind::badRPM, "\"\"" + rpmHelp}},
        {{"set", "--rpm"}, Refusal{Kind::missingValue, "--rpm needs a value"}},
        {{"set", "--fan", "1"}, Refusal{Kind::missingRPM, "set needs --rpm <n>"}},
        {{"set"}, Refusal{Kind::missingRPM, "set needs --rpm <n>"}},
        {{"set", "--rpm", "2000", "--fan", "-1"}, Refusal{Kind::badFan, "\"-1\" is not a fan index"}},
        {{"set", "--rpm", "2000", "--fan", "1.5"}, Refusal{Kind::badFan, "\"1.5\" is not a fan index"}},
        {{"set", "--rpm", "2000", "--fan", "99999999999"},
         Refusal{Kind::badFan, "\"99999999999\" is not a fan index"}},
        {{"set", "--rpm", "2000", "--fan"}, Refusal{Kind::missingValue, "--fan needs a value"}},
        // preset: the name right after the verb, canonical case.
        {{"preset", "cool"}, cmd(Verb::preset, 60, false, std::nullopt, std::nullopt, "Cool")},
        {{"preset", "SILENT", "--hold"},
         cmd(Verb::preset, std::nullopt, true, std::nullopt, std::nullopt, "Silent")},
        {{"preset", "max", "--rpm", "3000", "--fan", "1"},
         cmd(Verb::preset, 60, false, std::nullopt, std::nullopt, "Max")},
        {{"preset"}, Refusal{Kind::unknownPreset, "preset needs a name — one of: " + presets}},
        {{"preset", "--hold"}, Refusal{Kind::unknownPreset, "preset needs a name — one of: " + presets}},
        {{"preset", "--for", "5m", "cool"},
         Refusal{Kind::unknownPreset, "preset needs a name — one of: " + presets}},
        {{"preset", "turbo"}, Refusal{Kind::unknownPreset, "unknown preset \"turbo\" — one of: " + presets}},
        {{"preset", "turbo", "--bogus"},
         Refusal{Kind::unknownPreset, "unknown preset \"turbo\" — one of: " + presets}},
        {{"preset", "cool", "cool"}, Refusal{Kind::unexpectedArgument, "unexpected argument \"cool\""}},
        // auto and status.
        {{"auto"}, cmd(Verb::auto_, std::nullopt, false)},
        {{"auto", "--fan", "0"}, cmd(Verb::auto_, std::nullopt, false, std::nullopt, 0)},
        // A refusal names the first option given that the verb does not take.
        {{"auto", "--hold"}, Refusal{Kind::unknownFlag, "unknown option \"--hold\""}},
        {{"auto", "--rpm", "3000"}, Refusal{Kind::unknownFlag, "unknown option \"--rpm\""}},
        {{"auto", "--rpm", "5"}, Refusal{Kind::unknownFlag, "unknown option \"--rpm\""}},
        {{"auto", "--for", "5s"}, Refusal{Kind::unknownFlag, "unknown option \"--for\""}},
        {{"auto", "--fan", "1", "--hold", "--rpm", "5"},
         Refusal{Kind::unknownFlag, "unknown option \"--hold\""}},
        {{"status"}, cmd(Verb::status, std::nullopt, false)},
        {{"Status", "--json"},
         cmd(Verb::status, std::nullopt, false, std::nullopt, std::nullopt, std::nullopt, true)},
        {{"status", "--fan", "0"}, Refusal{Kind::unknownFlag, "unknown option \"--fan\""}},
        {{"status", "--hold"}, Refusal{Kind::unknownFlag, "unknown option \"--hold\""}},
        {{"status", "--json", "--for", "5s", "--fan", "0"},
         Refusal{Kind::unknownFlag, "unknown option \"--for\""}},
        // Texts from outside are printed with their control characters shown, never cut at a NUL.
        {{std::string("st\0at\x1b[2Jus", 11)},
         Refusal{Kind::unknownVerb, "unknown command \"st\\x00at\\x1b[2Jus\" — try: norlo help"}},
        // Verbs.
        {{}, Refusal{Kind::noCommand, "no command — try: norlo help"}},
        {{"stats"}, Refusal{Kind::unknownVerb, "unknown command \"stats\" — try: norlo help"}},
        {{"STATS"}, Refusal{Kind::unknownVerb, "unknown command \"STATS\" — try: norlo help"}},
        {{""}, Refusal{Kind::unknownVerb, "unknown command \"\" — try: norlo help"}},
        // URLs.
        {{}, cmd(Verb::set, 600, false, 2400, 0), "norlo://set?rpm=2400&fan=0&for=10m"},
        {{},
         cmd(Verb::preset, std::nullopt, true, std::nullopt, std::nullopt, "Cool"),
         "norlo://preset?id=cool&hold=1"},
        {{}, cmd(Verb::preset, 30, false, std::nullopt, std::nullopt, "Max"), "norlo://preset?for=30&id=max"},
        {{}, cmd(Verb::boost, 60, false), "norlo://boost?hold=false"},
        {{}, cmd(Verb::boost, 60, false), "norlo://boost?hold=FALSE&hold=0"},
        {{}, cmd(Verb::boost, std::nullopt, true), "norlo://boost?hold"},
        {{}, cmd(Verb::boost, std::nullopt, true), "norlo://boost?hold=no"},
        {{}, cmd(Verb::auto_, std::nullopt, false, std::nullopt, 1), "norlo://auto?fan=1"},
        {{}, cmd(Verb::boost, 30, false), "norlo://BOOST?For=30s"},
        {{}, cmd(Verb::boost, 30, false), "norlo://bo%6Fst?f%6Fr=3%30s"},
        {{}, cmd(Verb::boost, 60, false), "norlo:boost"},
        {{}, cmd(Verb::boost, 60, false), "norlo:///boost"},
        {{}, cmd(Verb::boost, 60, false), "norlo://boost/ignored/path#frag"},
        {{}, Refusal{Kind::unknownVerb, "unknown command \"boost/\" — try: norlo help"}, "norlo:/boost/"},
        // status is the command line's own: a link naming it says so, rather than "unknown command".
        {{},
         Refusal{Kind::statusInLink,
                 "status is not a link command — links boost, set, preset and auto; run: norlo status"},
         "norlo://Status"},
        {{}, Refusal{Kind::unknownVerb, "unknown command \"\" — try: norlo help"}, "norlo://"},
        {{}, Refusal{Kind::unknownFlag, "unknown option \"json\""}, "norlo://boost?json=1"},
        {{}, Refusal{Kind::badDuration, "\"5\\x00s\"" + durationHelp}, "norlo://boost?for=5%00s"},
        {{},
         Refusal{Kind::unknownPreset, "unknown preset \"a\\x00\\x0ab\" — one of: " + presets},
         "norlo://preset?id=a%00%0Ab"},
        {{}, Refusal{Kind::unknownFlag, "unknown option \"id\""}, "norlo://boost?id=Max"},
        {{}, Refusal{Kind::unknownFlag, "unknown option \"ID\""}, "norlo://set?rpm=1&ID=Max"},
        {{}, Refusal{Kind::unknownFlag, "unknown option \"Speed\""}, "norlo://set?Speed=1"},
        {{}, Refusal{Kind::badDuration, "\"\"" + durationHelp}, "norlo://boost?for"},
        {{}, Refusal{Kind::unknownPreset, "preset needs a name — one of: " + presets}, "norlo://preset?id"},
        {{},
         Refusal{Kind::unknownPreset, "preset needs a name — one of: " + presets},
         "norlo://preset?hold=1"},
        {{},
         Refusal{Kind::unexpectedArgument, "unexpected argument \"cool\""},
         "norlo://preset?id=cool&id=max"},
        {{}, Refusal{Kind::rpmOutOfRange, "20000 rpm is outside 0–12000"}, "norlo://set?rpm=20000"},
        {{}, Refusal{Kind::badRPM, "\"2+0\"" + rpmHelp}, "norlo://set?rpm=2%2B0"},
        {{}, Refusal{Kind::unknownFlag, "unknown option \"id\""}, "norlo://auto?fan=1&id=cool"},
    };
    // A mismatch is recorded without leaving the loop, so one run reports every failing case.
    for (const GrammarCase& c : cases) {
        // Adds the invocation to any failure in this pass; without it every case would report the
        // same source lines.
        SCOPED_TRACE(describe(c));
        // get_if gives null when the variant holds a Refusal, which sends the case to the other
        // branch.
        if (const auto* expected = std::get_if<RemoteCommand>(&c.expected)) {
            try {
                // Compares the whole command, so an option that is accepted but left out must not
                // show up: "boost --rpm 3000" has to equal a plain boost with no rpm.
                EXPECT_EQ(parsed(c), *expected);
            } catch (const RemoteUsageError& error) {
                // Turns an unwanted refusal into a failure that shows the parser's reason;
                // otherwise the exception would end the test and skip the remaining cases.
                ADD_FAILURE() << "refused: " << error.message();
            }
        } else {
            const auto& refusal = std::get<Refusal>(c.expected);
            try {
                parsed(c);
                // Reached only when parsed returned normally, meaning that input which should be
                // refused was accepted.
                ADD_FAILURE() << "accepted";
            } catch (const RemoteUsageError& error) {
                // The kind alone is not enough: unknownPreset covers both a missing name and an
                // unknown one, and only the text tells them apart.
                EXPECT_EQ(error.kind(), refusal.kind);
                EXPECT_EQ(error.message(), refusal.message);
                // what() must carry the same text as message(). A C string comparison stops at the
                // first NUL, but these messages spell control characters out as \x00, so it
                // reaches the end.
                EXPECT_STREQ(error.what(), refusal.message.c_str());
            }
        }
    }
}

// Two errors are equal when both kind and payload match, which lets callers compare against a
// freshly made error instead of its wording.
TEST(RemoteCommandTest, ErrorsCarryTheirPayload) {
    EXPECT_EQ(RemoteUsageError::unknownVerb("x"), RemoteUsageError::unknownVerb("x"));
    // Same payload, different kind.
    EXPECT_NE(RemoteUsageError::unknownVerb("x"), RemoteUsageError::unknownFlag("x"));
    EXPECT_NE(RemoteUsageError::rpmOutOfRange(12001), RemoteUsageError::rpmOutOfRange(12002));
    // NaN is unequal to itself under ==, so a plain comparison of the two speeds would fail here;
    // errors that both carry NaN must still count as equal.
    EXPECT_EQ(RemoteUsageError::rpmOutOfRange(std::nan("")), RemoteUsageError::rpmOutOfRange(std::nan("")));
    try {
        RemoteCommand::parse(std::vector<std::string>{"set", "--rpm", "2000", "--fan", "-1"});
        FAIL();
    } catch (const RemoteUsageError& error) {
        EXPECT_EQ(error, RemoteUsageError::badFan("-1"));
        // text() is the raw argument, without the quotes and explanation message() puts around it.
        EXPECT_EQ(error.text(), "-1");
    }
}

// A command must survive being written and read back, with absent fields left out rather than
// written as null.
TEST(RemoteCommandTest, JsonRoundTripsAndOmitsAbsentFields) {
    const RemoteCommand commands[] = {
        cmd(Verb::boost, 60, false),
        cmd(Verb::set, std::nullopt, true, 2400.5, 3),
        cmd(Verb::preset, 1.5, false, std::nullopt, std::nullopt, "Cool"),
        cmd(Verb::auto_, std::nullopt, false, std::nullopt, 0),
        cmd(Verb::status, std::nullopt, false, std::nullopt, std::nullopt, std::nullopt, true),
    };
    for (const RemoteCommand& command : commands) {
        nlohmann::json object = command.toJson();
        // The trip goes through dumped text, not just the json object, so number formatting such
        // as 2400.5 is covered too. A failed decode yields nullopt, which never equals a command
        // and so fails the check.
        EXPECT_EQ(RemoteCommand::fromJson(nlohmann::json::parse(object.dump())), command) << object.dump();
    }
    nlohmann::json boost = cmd(Verb::boost, 60, false).toJson();
    std::vector<std::string> keys;
    for (const auto& item : boost.items()) {
        keys.push_back(item.key());
    }
    // nlohmann::json keeps object keys sorted, so this is alphabetical order, not the order of
    // writing. The rpm, fan and presetID keys are missing because this boost has none.
    EXPECT_EQ(keys, (std::vector<std::string>{"hold", "json", "seconds", "verb"}));
    EXPECT_EQ(boost["verb"], "boost");
    // The enumerator ends in an underscore because auto is a C++ keyword; the JSON spelling has
    // none.
    EXPECT_EQ(cmd(Verb::auto_, std::nullopt, false).toJson()["verb"], "auto");

    // JSON has no NaN or infinity, and nlohmann writes them as null. Since fromJson reads null as
    // absent, the value would silently vanish, so toJson throws instead.
    EXPECT_THROW(cmd(Verb::set, 60, false, std::nan("")).toJson(), JsonFieldError);
    EXPECT_THROW(cmd(Verb::boost, std::numeric_limits<double>::infinity(), false).toJson(), JsonFieldError);
}

// Decoding checks presence and type, not the command line's rules: it fills in no default duration
// and does not demand a speed for set.
TEST(RemoteCommandTest, JsonDecodingIsStrict) {
    // parse itself throws on malformed text, so each sample below is well-formed JSON and the
    // refusal comes from fromJson.
    auto decode = [](const char* text) { return RemoteCommand::fromJson(nlohmann::json::parse(text)); };
    // Null optional fields count as absent and the unknown key x is ignored. Seconds stays empty
    // although hold is false.
    EXPECT_EQ(
        decode(R"({"verb":"set","hold":false,"json":false,"rpm":2000,"fan":null,"seconds":null,"x":1})"),
        cmd(Verb::set, std::nullopt, false, 2000));
    // A negative index passes here, while the command line refuses "--fan -1".
    EXPECT_EQ(decode(R"({"verb":"set","hold":false,"json":false,"fan":-2})"),
              cmd(Verb::set, std::nullopt, false, std::nullopt, -2));
    // verb, hold and json are required, and the verb must match exactly, so "Boost" fails here
    // though the command line takes it. Types are not converted: 0 is no boolean, "2000" no
    // number, and 1.0 is a floating-point value, not an index. 4294967296 is 2^32, which a 32-bit
    // int cannot hold; narrowing it would turn it into fan 0.
    const char* refused[] = {
        R"({"verb":"boost"})",
        R"({"verb":"boost","hold":false})",
        R"({"verb":"Boost","hold":false,"json":false})",
        R"({"verb":"reboot","hold":false,"json":false})",
        R"({"verb":"boost","hold":0,"json":false})",
        R"({"verb":"boost","hold":null,"json":false})",
        R"({"verb":"set","hold":false,"json":false,"fan":1.0})",
        R"({"verb":"set","hold":false,"json":false,"fan":1.5})",
        R"({"verb":"set","hold":false,"json":false,"fan":"1"})",
        R"({"verb":"set","hold":false,"json":false,"fan":4294967296})",
        R"({"verb":"set","hold":false,"json":false,"rpm":"2000"})",
        R"({"verb":"preset","hold":false,"json":false,"presetID":7})",
        R"(["boost"])",
    };
    for (const char* text : refused) {
        EXPECT_EQ(decode(text), std::nullopt) << text;
    }
}

} // namespace
