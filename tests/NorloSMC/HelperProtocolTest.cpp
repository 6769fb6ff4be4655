/*
 * Checks the line protocol between the application and the helper: requests are parsed and
 * encoded, replies are encoded and read back, and a binary is identified by a short fingerprint of
 * its SHA-256 digest. Parsing runs as a parameterised table in which an empty result means that
 * the line is refused. Encoding is looser than parsing, so some encoded commands, such as a
 * negative speed, would be refused when read.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>

#include "NorloSMC/HelperProtocol.h"
#include "SmcTestSupport.h"

using namespace norlo;

namespace {

struct ParseCase {
    std::string line;
    std::optional<HelperCommand> command;
};

// GoogleTest calls this to print a parameter; the bars make blanks at either end of the line
// visible.
void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << '|' << c.line << '|';
}

class HelperParseTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(HelperParseTest, ParsesRequestLines) {
    EXPECT_EQ(HelperProtocol::parse(GetParam().line), GetParam().command);
}

const auto none = std::optional<HelperCommand>();

// Case does not matter and blanks at the ends are trimmed, but between words only spaces separate,
// so a tab makes the line invalid. Fans run from 0 to 7 and speeds from 0 to 12000, in plain
// digits; a minus sign is accepted for hello alone. The length cases add up as 6 characters for
// "set 0 ", 54 zeros and 4 digits, which is 64; one more zero makes 65.
INSTANTIATE_TEST_SUITE_P(
    Table, HelperParseTest,
    ::testing::Values(
        ParseCase{"ping", HelperCommand::ping()}, ParseCase{"  ping  ", HelperCommand::ping()},
        ParseCase{"ping\r\n", HelperCommand::ping()}, ParseCase{"ping\n", HelperCommand::ping()},
        ParseCase{"\xC2\xA0ping\xE2\x80\xA8", HelperCommand::ping()}, // Unicode white space at the ends
        ParseCase{"PING", HelperCommand::ping()}, ParseCase{"BuIlD", HelperCommand::build()},
        ParseCase{"ping now", none}, ParseCase{"build 1", none}, ParseCase{"", none},
        ParseCase{"alive", HelperCommand::alive()}, ParseCase{"ALIVE\r\n", HelperCommand::alive()},
        ParseCase{"alive 1", none}, ParseCase{" \r\n", none},
        ParseCase{"set 0 1200", HelperCommand::set(0, 1200)},
        ParseCase{"set   1    800", HelperCommand::set(1, 800)},
        ParseCase{"set 7 12000", HelperCommand::set(7, 12000)},
        ParseCase{"set 0 0", HelperCommand::set(0, 0)}, ParseCase{"set 8 1200", none},
        ParseCase{"set -1 1200", none}, ParseCase{"set 0 -5", none}, ParseCase{"set 0 12001", none},
        ParseCase{"set 0 +5", none}, ParseCase{"set 0 1e3", none}, ParseCase{"set 0 12.5", none},
        ParseCase{"set 0", none}, ParseCase{"set 0 1200 1", none}, ParseCase{"set\t0 1200", none},
        ParseCase{"set 0\t1200", none}, ParseCase{"set 0 99999999999999999999", none}, // out of 64 bits
        ParseCase{"set 0 \xD9\xA3", none}, // a numeric character that is no ASCII digit
        ParseCase{"hello 1", HelperCommand::hello(1)}, ParseCase{"hello -3", HelperCommand::hello(-3)},
        ParseCase{"hello -0", HelperCommand::hello(0)}, ParseCase{"hello -", none},
        ParseCase{"hello x", none},
        ParseCase{"hello 9223372036854775807", HelperCommand::hello(9223372036854775807)},
        ParseCase{"hello 9223372036854775808", none}, ParseCase{"auto 007", HelperCommand::autoMode(7)},
        ParseCase{"auto 8", none}, ParseCase{"auto", none}, ParseCase{"stop 1", none},
        // 64 characters after trimming are judged by their words; 65 are too many.
        ParseCase{"set 0 " + std::string(54, '0') + "1200", HelperCommand::set(0, 1200)},
        ParseCase{"  set 0 " + std::string(54, '0') + "1200\r\n", HelperCommand::set(0, 1200)},
        ParseCase{"set 0 " + std::string(55, '0') + "1200", none},
        ParseCase{"ping" + std::string(60, ' ') + "\n", HelperCommand::ping()},
        ParseCase{"ping" + std::string(61, ' ') + "set 0 5000", none}));

TEST(HelperProtocolTest, EncodesCommands) {
    EXPECT_EQ(HelperProtocol::encode(HelperCommand::hello(1)), "hello 1");
    EXPECT_EQ(HelperProtocol::encode(HelperCommand::hello(-3)), "hello -3");
    // Speeds are rounded to whole numbers with halves going away from zero, so 999.5 becomes 1000
    // and -2.5 becomes -3.
    EXPECT_EQ(HelperProtocol::encode(HelperCommand::set(1, 999.5)), "set 1 1000");
    EXPECT_EQ(HelperProtocol::encode(HelperCommand::set(1, 999.4)), "set 1 999");
    EXPECT_EQ(HelperProtocol::encode(HelperCommand::set(0, -2.5)), "set 0 -3");
    EXPECT_EQ(HelperProtocol::encode(HelperCommand::autoMode(3)), "auto 3");
    EXPECT_EQ(HelperProtocol::encode(HelperCommand::ping()), "ping");
    EXPECT_EQ(HelperProtocol::encode(HelperCommand::build()), "build");
    EXPECT_EQ(HelperProtocol::encode(HelperCommand::alive()), "alive");
    // Every encodable command reads back as itself.
    for (auto c : {HelperCommand::hello(1), HelperCommand::set(7, 4200), HelperCommand::autoMode(0)})
        EXPECT_EQ(HelperProtocol::parse(*HelperProtocol::encode(c)), c);
}

TEST(HelperProtocolTest, RefusesSpeedsThatHaveNoIntegerForm) {
    // The largest signed 64-bit integer is about 9.22e18, so 9.3e18 has no integer form while
    // 9.2e18 below still fits. Converting a value outside that range would be undefined behaviour,
    // hence the refusal before it.
    for (double rpm : {std::nan(""), std::numeric_limits<double>::infinity(),
                       -std::numeric_limits<double>::infinity(), 9.3e18, -9.3e18, 1e300})
        EXPECT_FALSE(HelperProtocol::encode(HelperCommand::set(0, rpm))) << rpm;
    EXPECT_EQ(HelperProtocol::encode(HelperCommand::set(0, 9.2e18)), "set 0 9200000000000000000");
}

TEST(HelperProtocolTest, EncodesAndReadsReplies) {
    EXPECT_EQ(HelperProtocol::encode(HelperReply::ok()), "ok");
    EXPECT_EQ(HelperProtocol::encode(HelperReply::ok("")), "ok ");
    EXPECT_EQ(HelperProtocol::encode(HelperReply::ok("4200")), "ok 4200");
    EXPECT_EQ(HelperProtocol::encode(HelperReply::err("busy")), "err busy");

    // An empty detail does not survive the round trip: it is written as "ok " and read back as a
    // plain ok.
    EXPECT_EQ(HelperProtocol::parseReply("ok "), HelperReply::ok());
    EXPECT_EQ(HelperProtocol::parseReply("ok\n"), HelperReply::ok());
    EXPECT_EQ(HelperProtocol::parseReply("ok 4200"), HelperReply::ok("4200"));
    EXPECT_EQ(HelperProtocol::parseReply("ok a  b"), HelperReply::ok("a  b"));
    EXPECT_EQ(HelperProtocol::parseReply("err busy\r\n"), HelperReply::err("busy"));
    EXPECT_EQ(HelperProtocol::parseReply("err F0Md SMC result 130"), HelperReply::err("F0Md SMC result 130"));
    // Unlike commands, replies are matched in lower case only, and err needs a detail after it.
    for (const char* line : {"err", "OK", "Ok 1", "okay", "error busy", "", "hello"})
        EXPECT_FALSE(HelperProtocol::parseReply(line)) << line;
}

TEST(HelperProtocolTest, Sha256MatchesStandardVectors) {
    auto hex = [](std::string_view data) {
        auto d = Sha256::of(data);
        return Sha256::hex(d.data(), d.size());
    };
    EXPECT_EQ(hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // These 56 bytes leave no room for the padding and the length in one 64-byte block, so a
    // second block is needed.
    EXPECT_EQ(hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    // A million bytes take the digest through many blocks.
    EXPECT_EQ(hex(std::string(1000000, 'a')),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(HelperProtocolTest, FingerprintIsTwelveLowercaseHexDigitsOfTheDigest) {
    TempDir dir;
    auto write = [&](const std::string& name, const std::string& content) {
        std::ofstream(dir.file(name), std::ios::binary) << content;
        return dir.file(name);
    };
    // These are the first 12 digits of the digest of "abc" checked above.
    EXPECT_EQ(HelperProtocol::fingerprint(write("abc", "abc")), "ba7816bf8f01");
    std::string big(200000, '\0');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = char(i * 7);
    auto a = HelperProtocol::fingerprint(write("a", big));
    // Stops the test here if there is no fingerprint, since the lines below read through it.
    ASSERT_TRUE(a);
    EXPECT_EQ(a, HelperProtocol::fingerprint(write("b", big)));
    // The extra byte comes after 200000 others, so the fingerprint differs only if the file is
    // read to its end.
    EXPECT_NE(a, HelperProtocol::fingerprint(write("c", big + "x")));
    EXPECT_EQ(a->size(), 12u);
    EXPECT_EQ(a->find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_FALSE(HelperProtocol::fingerprint(dir.file("missing")));
    EXPECT_FALSE(HelperProtocol::fingerprint(dir.path())); // a folder is no file
}

} // namespace
