/*
 * Checks how a RemoteReply and the RemoteStatus inside it are written to JSON, read back and
 * compared. Encoding leaves out what is absent and throws on numbers that are not finite; decoding
 * answers nullopt when any part has the wrong shape. Most tests start from fullStatus and change
 * one thing at a time.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <nlohmann/json.hpp>

#include "NorloCore/JsonFields.h"
#include "NorloCore/RemoteReply.h"

using namespace norlo;
using nlohmann::json;

namespace {

// The keys come back sorted by name, as nlohmann::json stores them, so expected lists are
// alphabetical.
std::vector<std::string> keysOf(const json& object) {
    std::vector<std::string> keys;
    for (const auto& item : object.items()) {
        keys.push_back(item.key());
    }
    return keys;
}

// Sets the preset, lease and hottest reading, but leaves control, note, simulated and the fans'
// flags at their defaults. Each call builds a new value, so a test can alter its copy freely.
RemoteStatus fullStatus() {
    RemoteStatus status{"sensor",
                        "Cool",
                        RemoteStatus::Lease{"boost", 60, false},
                        {{0, "Left", 2400.5, 5800}, {1, "Right", 0, 6200}},
                        RemoteStatus::Hottest{"CPU Core", 71.25}};
    return status;
}

TEST(RemoteReplyTest, EncodesOnlyThePresentKeys) {
    json refusal =
        RemoteReply::refusal(RemoteReply::Code::noFans, "This Mac has no fans Norlo can command.").toJson();
    EXPECT_EQ(keysOf(refusal), (std::vector<std::string>{"code", "message", "ok"}));
    EXPECT_EQ(refusal["ok"], false);
    EXPECT_EQ(refusal["code"], "no_fans");

    json success = RemoteReply(true, std::nullopt, "Done.", fullStatus()).toJson();
    EXPECT_EQ(keysOf(success), (std::vector<std::string>{"message", "ok", "status"}));
    EXPECT_EQ(keysOf(success["status"]),
              (std::vector<std::string>{"fans", "hottest", "lease", "mode", "preset"}));
    EXPECT_EQ(success["status"]["fans"][0]["index"], 0);
    // nlohmann counts 0 and 0.0 as equal, so the comparison above would not notice a
    // floating-point index. The type matters because decoding refuses an index of 1.0.
    EXPECT_TRUE(success["status"]["fans"][0]["index"].is_number_integer());
    EXPECT_EQ(success["status"]["lease"], (json{{"kind", "boost"}, {"remaining", 60.0}, {"hold", false}}));

    json bare = RemoteStatus{"auto", std::nullopt, std::nullopt, {}, std::nullopt}.toJson();
    // An empty fan list is still written, because decoding requires the fans key.
    EXPECT_EQ(bare.dump(), R"({"fans":[],"mode":"auto"})");
}

TEST(RemoteReplyTest, RoundTripsAndComparesEveryField) {
    RemoteReply reply(true, std::nullopt, "Every fan to maximum, for 60s.", fullStatus());
    EXPECT_EQ(RemoteReply::fromJson(json::parse(reply.toJson().dump())), reply);

    RemoteReply other = reply;
    // One changed number deep inside a fan must make the replies unequal; the cases below do the
    // same for fan order and the lease.
    other.status->fans[1].max = 6201;
    EXPECT_NE(other, reply);
    other = reply;
    std::swap(other.status->fans[0], other.status->fans[1]);
    EXPECT_NE(other, reply);
    other = reply;
    other.status->lease->hold = true;
    EXPECT_NE(other, reply);
    EXPECT_NE(RemoteReply::refusal("refused", "x"), RemoteReply::refusal("disabled", "x"));

    // A held lease must keep its zero remaining time, since that key is required when reading.
    RemoteStatus held = fullStatus();
    held.lease = RemoteStatus::Lease{"speed", 0, true};
    EXPECT_EQ(RemoteStatus::fromJson(json::parse(held.toJson().dump())), held);
}

// What a status says about the machine travels only when there is something to say, and a reader of an
// older status (without these keys) reads it as nothing to say.
TEST(RemoteReplyTest, TheMachinesStateTravelsOnlyWhenSet) {
    RemoteStatus status = fullStatus();
    status.control = RemoteStatus::Hottest{"NAND Flash Temperature", 41.75};
    status.simulated = true;
    status.note = "These readings are simulated.";
    status.fans[0].forced = true;
    status.fans[1].monitored = true;
    json encoded = status.toJson();
    // Only flags that are set add a key: fan 0 gains forced and fan 1 gains monitored, never both.
    EXPECT_EQ(keysOf(encoded), (std::vector<std::string>{"control", "fans", "hottest", "lease", "mode",
                                                         "note", "preset", "simulated"}));
    EXPECT_EQ(keysOf(encoded["fans"][0]),
              (std::vector<std::string>{"forced", "index", "max", "name", "rpm"}));
    EXPECT_EQ(keysOf(encoded["fans"][1]),
              (std::vector<std::string>{"index", "max", "monitored", "name", "rpm"}));
    EXPECT_EQ(RemoteStatus::fromJson(json::parse(encoded.dump())), status);
    // Without those keys, the fields come back at their defaults.
    EXPECT_EQ(RemoteStatus::fromJson(fullStatus().toJson()), fullStatus());
}

TEST(RemoteReplyTest, DecodesNullsAsAbsentAndPassesUnknownCodes) {
    EXPECT_EQ(
        RemoteReply::fromJson(json::parse(R"({"ok":false,"code":null,"message":"m","status":null,"x":[]})")),
        RemoteReply(false, std::nullopt, "m"));
    // A code this reader does not know is kept as its text rather than refused.
    EXPECT_EQ(RemoteReply::fromJson(json::parse(R"({"ok":false,"code":"overheated","message":"m"})")),
              RemoteReply::refusal("overheated", "m"));
    auto decoded = RemoteReply::fromJson(json::parse(
        R"({"ok":true,"message":"m","status":{"mode":"auto","fans":[{"index":2,"name":"F","rpm":1200,"max":5000.5}],
            "preset":null,"lease":null,"hottest":{"sensor":"S","c":40}}})"));
    // Stops here if either is missing, because the lines below dereference both.
    ASSERT_TRUE(decoded && decoded->status);
    EXPECT_EQ(decoded->status->fans, (std::vector<RemoteStatus::Fan>{{2, "F", 1200, 5000.5}}));
    EXPECT_EQ(decoded->status->hottest, (RemoteStatus::Hottest{"S", 40}));
    EXPECT_EQ(decoded->status->preset, std::nullopt);
}

// An optional part may be missing, but one that is present and malformed spoils the whole reply: a
// numeric preset or a lease without remaining gives nullopt, not a reply lacking that part.
TEST(RemoteReplyTest, RefusesMissingOrMistypedRequiredFields) {
    const char* cases[] = {
        R"({"ok":true})",
        R"({"message":"m"})",
        R"({"ok":"true","message":"m"})",
        R"({"ok":false,"code":3,"message":"m"})",
        R"({"ok":true,"message":"m","status":{"fans":[]}})",
        R"({"ok":true,"message":"m","status":{"mode":"auto"}})",
        R"({"ok":true,"message":"m","status":{"mode":"auto","fans":{}}})",
        R"({"ok":true,"message":"m","status":{"mode":"auto","fans":[{"index":1.5,"name":"F","rpm":1,"max":2}]}})",
        R"({"ok":true,"message":"m","status":{"mode":"auto","fans":[{"index":1.0,"name":"F","rpm":1,"max":2}]}})",
        R"({"ok":true,"message":"m","status":{"mode":"auto","fans":[{"index":1,"name":"F","rpm":1}]}})",
        R"({"ok":true,"message":"m","status":{"mode":"auto","fans":[],"lease":{"kind":"boost","hold":false}}})",
        R"({"ok":true,"message":"m","status":{"mode":"auto","fans":[],"hottest":{"sensor":"S"}}})",
        R"({"ok":true,"message":"m","status":{"mode":"auto","fans":[],"preset":1}})",
        R"([])",
        R"("ok")",
    };
    for (const char* text : cases) {
        EXPECT_EQ(RemoteReply::fromJson(json::parse(text)), std::nullopt) << text;
    }
}

TEST(RemoteReplyTest, RefusesToEncodeNonFiniteNumbers) {
    RemoteStatus status = fullStatus();
    status.fans[0].rpm = std::nan("");
    EXPECT_THROW(status.toJson(), JsonFieldError);
    // Starting afresh leaves one bad number at a time, so each throw is due to the field just
    // changed.
    status = fullStatus();
    status.hottest->c = -INFINITY;
    // The error raised while encoding the status must pass out through the reply's own toJson.
    EXPECT_THROW(RemoteReply(true, std::nullopt, "m", status).toJson(), JsonFieldError);
    status = fullStatus();
    status.lease->remaining = INFINITY;
    EXPECT_THROW(status.toJson(), JsonFieldError);
}

} // namespace
