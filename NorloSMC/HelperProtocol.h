#pragma once
// The line protocol between the application and the helper daemon: one request line, one reply line.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace norlo {

// A request to the helper daemon.
struct HelperCommand {
    struct Hello {
        int64_t version = 0;
        bool operator==(const Hello&) const = default;
    };
    struct Set {
        int64_t fan = 0;
        double rpm = 0;
        bool operator==(const Set&) const = default;
    };
    struct Auto {
        int64_t fan = 0;
        bool operator==(const Auto&) const = default;
    };
    struct Ping {
        bool operator==(const Ping&) const = default;
    };
    struct Build {
        bool operator==(const Build&) const = default;
    };
    // The owner's application is alive and watching: sent on each of its control ticks. A helper that
    // has not heard it for a few seconds watches the heat itself. A helper that predates it answers
    // "err bad command", which changes nothing.
    struct Alive {
        bool operator==(const Alive&) const = default;
    };
    using Kind = std::variant<Hello, Set, Auto, Ping, Build, Alive>;

    Kind kind;

    static HelperCommand hello(int64_t version) { return {Hello{version}}; }
    static HelperCommand set(int64_t fan, double rpm) { return {Set{fan, rpm}}; }
    static HelperCommand autoMode(int64_t fan) { return {Auto{fan}}; }
    static HelperCommand ping() { return {Ping{}}; }
    static HelperCommand build() { return {Build{}}; }
    static HelperCommand alive() { return {Alive{}}; }
    bool operator==(const HelperCommand&) const = default;
};

// The daemon's answer.
struct HelperReply {
    struct Ok {
        std::optional<std::string> text;
        bool operator==(const Ok&) const = default;
    };
    struct Err {
        std::string reason;
        bool operator==(const Err&) const = default;
    };
    using Kind = std::variant<Ok, Err>;

    Kind kind;

    static HelperReply ok(std::optional<std::string> text = std::nullopt) { return {Ok{std::move(text)}}; }
    static HelperReply err(std::string reason) { return {Err{std::move(reason)}}; }
    bool isOk() const { return std::holds_alternative<Ok>(kind); }
    // The ok text or the err reason.
    std::optional<std::string> text() const;
    bool operator==(const HelperReply&) const = default;
};

struct HelperProtocol {
    static constexpr int64_t version = 1;
    static constexpr std::string_view wakingReason = "waking";
    // Characters of a request line after trimming.
    static constexpr size_t maxRequestCharacters = 64;
    static constexpr int64_t maxFan = 7;
    static constexpr int64_t maxRPM = 12000;
    static constexpr size_t fingerprintBytes = 6;

    // The request line without its line feed; absent for a set speed that is not finite or does not fit
    // a signed 64-bit integer once rounded.
    static std::optional<std::string> encode(const HelperCommand& command);
    static std::string encode(const HelperReply& reply);
    // One request line (its line feed optional); absent when it is not a valid request.
    static std::optional<HelperCommand> parse(std::string_view line);
    // One reply line; absent unless it is an "ok" or "err" line.
    static std::optional<HelperReply> parseReply(std::string_view line);
    // The first six bytes of the file's SHA-256 digest as 12 lowercase hex digits; absent when unreadable.
    static std::optional<std::string> fingerprint(const std::string& path);

private:
    static std::optional<int64_t> strictInt(std::string_view word);
};

struct LibCrypto;

// SHA-256 through OpenSSL's libcrypto, loaded on first use (LibCrypto); the constructor throws when it
// cannot be.
class Sha256 {
public:
    using Digest = std::array<uint8_t, 32>;
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;
    void update(const void* data, size_t size);
    Digest finish();

    static Digest of(std::string_view data);
    static std::string hex(const uint8_t* bytes, size_t size);

private:
    const LibCrypto* crypto_;
    void* context_;
};

} // namespace norlo
