/*
 * Pins down the remote-control wire format, in which a command or a reply travels as one JSON
 * object on one line. Commands go through encode, firstLine and decodeCommand and must come back
 * equal. Bytes that are no usable command yield a RemoteReply in the same variant, ready to be
 * sent back as it is. Replies take the same path through decodeReply, which gives an empty
 * optional for what it cannot read.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <nlohmann/json.hpp>

#include "NorloCore/JsonFields.h"
#include "NorloCore/RemoteWire.h"

using namespace norlo;

namespace {

// The expected refusals differ in code or text, so a case also pins which check turned the bytes
// away: length, form or version.
const RemoteReply tooLong = RemoteReply::refusal("unreadable", "the command was too long");
const RemoteReply unreadable = RemoteReply::refusal("unreadable", "the command could not be read");
const RemoteReply otherVersion =
    RemoteReply::refusal("version", "this copy of norlo does not match the running Norlo");

// Turns both outcomes of decodeCommand into one comparable value: a refusal is returned as it is,
// while a decoded command becomes an ok reply saying "decoded", which equals none of the refusals
// above.
RemoteReply refusalOf(std::string_view bytes) {
    auto result = RemoteWire::decodeCommand(bytes);
    if (const auto* reply = std::get_if<RemoteReply>(&result)) {
        return *reply;
    }
    return RemoteReply(true, std::nullopt, "decoded");
}

// A status request padded with white space to exactly the given length.
std::string paddedRequest(std::size_t length) {
    std::string request = R"({"v":1,"cmd":{"verb":"status","hold":false,"json":true}})";
    // The blanks go right after the opening brace, where JSON allows white space, so the request
    // stays valid at whatever length. The bare request has 56 characters: a length of 4096 inserts
    // 4040 blanks. A length below 56 would wrap the unsigned subtraction and make insert throw.
    request.insert(1, length - request.size(), ' ');
    return request;
}

TEST(RemoteWireTest, CommandsRoundTripAsOneLine) {
    // The optional fields are left empty in varying combinations, so an absent value must come
    // back absent and not as zero. 0.1 has no exact binary form: the whole-command comparison
    // holds if encode writes enough digits to read back the same double.
    RemoteCommand commands[] = {
        {RemoteVerb::boost, 60, false, std::nullopt, std::nullopt, std::nullopt, false},
        {RemoteVerb::set, std::nullopt, true, 2400.25, 1, std::nullopt, false},
        {RemoteVerb::preset, 0.1, false, std::nullopt, std::nullopt, "Balanced", false},
        {RemoteVerb::status, std::nullopt, false, std::nullopt, std::nullopt, std::nullopt, true},
    };
    for (const RemoteCommand& command : commands) {
        std::string line = RemoteWire::encode(command);
        ASSERT_EQ(line.back(), '\n');
        // The first line feed must also be the last character. One inside the JSON would make the
        // receiver cut the command short.
        EXPECT_EQ(line.find('\n'), line.size() - 1);
        auto decoded = RemoteWire::decodeCommand(RemoteWire::firstLine(line));
        ASSERT_TRUE(std::holds_alternative<RemoteCommand>(decoded)) << line;
        EXPECT_EQ(std::get<RemoteCommand>(decoded), command);
    }
    auto envelope = nlohmann::json::parse(RemoteWire::encode(commands[0]));
    EXPECT_EQ(envelope["v"], 1);
    EXPECT_EQ(envelope["cmd"]["verb"], "boost");
}

TEST(RemoteWireTest, DecodesAnyJsonFormOfTheEnvelope) {
    auto status = RemoteWire::decodeCommand(R"({"v":1,"cmd":{"verb":"status","hold":false,"json":true}})");
    ASSERT_TRUE(std::holds_alternative<RemoteCommand>(status));
    EXPECT_EQ(std::get<RemoteCommand>(status).verb, RemoteVerb::status);
    EXPECT_TRUE(std::get<RemoteCommand>(status).json);

    const char* accepted[] = {
        "{\"v\":1,\"cmd\":{\"verb\":\"status\",\"hold\":false,\"json\":true}}\r",
        " { \"cmd\" : { \"json\" : true , \"hold\" : false , \"verb\" : \"st\\u0061tus\" } , \"v\" : 1 , "
        "\"x\":{} }\t",
    };
    for (const char* text : accepted) {
        auto result = RemoteWire::decodeCommand(text);
        ASSERT_TRUE(std::holds_alternative<RemoteCommand>(result)) << text;
        EXPECT_EQ(std::get<RemoteCommand>(result), std::get<RemoteCommand>(status));
    }
}

TEST(RemoteWireTest, RefusesBadRequestsWithAReadyReply) {
    // 4096 bytes is the longest request that is read, and 4097 is refused. Length is judged before
    // content: 5000 times "x" is no JSON either, yet the answer is "too long" and not "could not
    // be read".
    EXPECT_EQ(refusalOf(paddedRequest(4096)), RemoteReply(true, std::nullopt, "decoded"));
    EXPECT_EQ(refusalOf(paddedRequest(4097)), tooLong);
    EXPECT_EQ(refusalOf(std::string(5000, 'x')), tooLong);

    // The version refusal is kept for requests that are otherwise well formed: version 2 with the
    // unknown verb "reboot", or without "hold", counts as unreadable. The version must be an
    // integer, so 1.0, "1" and null are unreadable, while 18446744073709551615, which fits just an
    // unsigned 64-bit number, is still read as another version. The nested brackets come to 3000 +
    // 1000 = 4000 bytes, below the length limit, so they do reach the parser.
    const std::pair<std::string, RemoteReply> cases[] = {
        {R"({"v":2,"cmd":{"verb":"status","hold":false,"json":true}})", otherVersion},
        {R"({"v":0,"cmd":{"verb":"status","hold":false,"json":true}})", otherVersion},
        {R"({"v":-1,"cmd":{"verb":"status","hold":false,"json":true}})", otherVersion},
        {R"({"v":18446744073709551615,"cmd":{"verb":"status","hold":false,"json":true}})", otherVersion},
        {R"({"v":2,"cmd":{"verb":"reboot","hold":false,"json":true}})", unreadable},
        {R"({"v":2,"cmd":{"verb":"status","json":true}})", unreadable},
        {R"({"v":1.0,"cmd":{"verb":"status","hold":false,"json":true}})", unreadable},
        {R"({"v":"1","cmd":{"verb":"status","hold":false,"json":true}})", unreadable},
        {R"({"v":null,"cmd":{"verb":"status","hold":false,"json":true}})", unreadable},
        {R"({"v":1,"cmd":{"verb":"boost"}})", unreadable},
        {R"({"v":1,"cmd":null})", unreadable},
        {R"({"v":1})", unreadable},
        {R"({"cmd":{"verb":"boost","hold":false,"json":false}})", unreadable},
        {R"({"v":1,"cmd":{"verb":"boost","hold":false,"json":false}} {})", unreadable},
        {R"({"v":1,"cmd":{"verb":"boost","hold":false,"json":false,"rpm":1e999}})", unreadable},
        {R"({"v":1,"cmd":{"verb":"set","hold":false,"json":false,"rpm":NaN}})", unreadable},
        {"{\"v\":1,\"cmd\":{\"verb\":\"boost\",\"hold\":false,\"json\":false,\"presetID\":\"\xff\"}}",
         unreadable},
        {"not json", unreadable},
        {"", unreadable},
        {"[1]", unreadable},
        {std::string(3000, '[') + std::string(3000, ']').substr(0, 1000), unreadable},
    };
    for (const auto& [bytes, expected] : cases) {
        // The failure text is cut to 120 bytes because one case is 4000 bytes long.
        EXPECT_EQ(refusalOf(bytes), expected) << bytes.substr(0, 120);
    }
}

TEST(RemoteWireTest, RepliesAreOneLineWithTheMessageFlattened) {
    // Every line feed of the message becomes one space, the last one too; any other character is sent as
    // it is: the carriage return of the "\r\n" stays (only a line feed would end the line on the wire).
    RemoteReply reply(false, std::string("refused"), "two\nlines\r\nhere\n");
    std::string line = RemoteWire::encode(reply);
    EXPECT_EQ(line.find('\n'), line.size() - 1);
    EXPECT_EQ(line.find('\r'), std::string::npos) << "JSON escapes it in the line";
    auto decoded = RemoteWire::decodeReply(RemoteWire::firstLine(line));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->message, "two lines\r here ");
    EXPECT_EQ(decoded->code, "refused");

    // The byte ff cannot occur in UTF-8. In a command it makes the whole request unreadable, but
    // in a reply encode swaps it for U+FFFD (ef bf bd), so one odd fan name does not cost the
    // caller the entire status.
    RemoteStatus status{"constant", std::nullopt, std::nullopt, {{0, "Fan \xff", 100, 200}}, std::nullopt};
    std::string withBadName = RemoteWire::encode(RemoteReply(true, std::nullopt, "ok", status));
    auto replaced = RemoteWire::decodeReply(RemoteWire::firstLine(withBadName));
    ASSERT_TRUE(replaced && replaced->status);
    EXPECT_EQ(replaced->status->fans[0].name, "Fan \xef\xbf\xbd");

    // JSON has no NaN, and the JSON library would write null in its place; encode has to throw
    // instead of sending a reading that is not there.
    status.fans[0].rpm = std::nan("");
    EXPECT_THROW(RemoteWire::encode(RemoteReply(true, std::nullopt, "ok", status)), JsonFieldError);
    // Valid JSON is not enough for a reply: an object with just "ok" gives no value, the same as
    // text that does not parse.
    EXPECT_EQ(RemoteWire::decodeReply("{\"ok\":true}"), std::nullopt);
    EXPECT_EQ(RemoteWire::decodeReply("garbage"), std::nullopt);
    // Text without a line feed is returned whole, so firstLine does not depend on the terminator
    // having arrived.
    EXPECT_EQ(RemoteWire::firstLine("a\nb\nc"), "a");
    EXPECT_EQ(RemoteWire::firstLine("abc"), "abc");
}

} // namespace
