/*
 * Converts requests and replies to and from single text lines, and computes the SHA-256
 * fingerprint of a file. One side encodes a HelperCommand and reads the answer with parseReply;
 * the other parses the request and encodes a HelperReply. Request parsing is strict: after
 * trimming, an unknown word, a wrong word count or a number out of range gives no command at all.
 * Encoding checks just that a speed fits an integer, so the limits on fans and speeds are enforced
 * by parse. Sha256 owns the libcrypto context it hashes with.
 */
#include "NorloSMC/HelperProtocol.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>
#include <vector>

#include "NorloSMC/LibCrypto.h"

namespace norlo {

namespace {

bool isWhiteSpace(uint32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

// The white-space scalar at the start of s and its length in bytes, or 0.
size_t leadingSpace(std::string_view s) {
    if (s.empty())
        return 0;
    auto b = [&](size_t i) { return uint8_t(s[i]); };
    uint32_t c;
    size_t n;
    // Decodes one UTF-8 scalar of up to three bytes, which is enough because the highest white
    // space tested is U+3000. For C2 A0, (0x02 << 6) | 0x20 = 0xA0, so the result is 2. A cut-off
    // sequence or a four-byte lead gives 0.
    if (b(0) < 0x80) {
        c = b(0), n = 1;
    } else if ((b(0) & 0xE0) == 0xC0 && s.size() >= 2 && (b(1) & 0xC0) == 0x80) {
        c = (b(0) & 0x1Fu) << 6 | (b(1) & 0x3Fu), n = 2;
    } else if ((b(0) & 0xF0) == 0xE0 && s.size() >= 3 && (b(1) & 0xC0) == 0x80 && (b(2) & 0xC0) == 0x80) {
        c = (b(0) & 0x0Fu) << 12 | (b(1) & 0x3Fu) << 6 | (b(2) & 0x3Fu), n = 3;
    } else {
        return 0;
    }
    return isWhiteSpace(c) ? n : 0;
}

// The white-space scalar at the end of s and its length in bytes, or 0.
size_t trailingSpace(std::string_view s) {
    // Steps back over at most two continuation bytes to a lead byte. The scalar decoded there must
    // be exactly n bytes long, so a stray continuation byte after a space ends the trimming.
    for (size_t n = 1; n <= 3 && n <= s.size(); ++n) {
        uint8_t first = uint8_t(s[s.size() - n]);
        if (n < 3 && (first & 0xC0) == 0x80)
            continue; // a continuation byte: the scalar starts further back
        return leadingSpace(s.substr(s.size() - n)) == n ? n : 0;
    }
    return 0;
}

std::string_view trimmed(std::string_view s) {
    while (size_t n = leadingSpace(s))
        s.remove_prefix(n);
    while (size_t n = trailingSpace(s))
        s.remove_suffix(n);
    return s;
}

// std::to_chars ignores the locale, so no digit grouping can slip into a protocol line.
template <typename T> std::string decimal(T value) {
    char buf[32];
    auto end = std::to_chars(buf, buf + sizeof buf, value).ptr;
    return std::string(buf, end);
}

} // namespace

// Absent just for an ok that carries no text; an err always yields its reason, even an empty one.
std::optional<std::string> HelperReply::text() const {
    if (auto ok = std::get_if<Ok>(&kind))
        return ok->text;
    return std::get<Err>(kind).reason;
}

std::optional<std::string> HelperProtocol::encode(const HelperCommand& command) {
    struct Visitor {
        std::optional<std::string> operator()(const HelperCommand::Hello& c) const {
            return "hello " + decimal(c.version);
        }
        std::optional<std::string> operator()(const HelperCommand::Set& c) const {
            // Converting a value outside the integer range is undefined: refuse it instead.
            if (!std::isfinite(c.rpm))
                return std::nullopt;
            // Halves round away from zero, so 1999.5 is sent as 2000. The upper bound is exclusive
            // because 2^63 is exactly representable as a double but is one more than int64_t can
            // hold, while -2^63 itself fits.
            double rounded = std::round(c.rpm);
            if (rounded < -9223372036854775808.0 || rounded >= 9223372036854775808.0)
                return std::nullopt;
            return "set " + decimal(c.fan) + " " + decimal(int64_t(rounded));
        }
        std::optional<std::string> operator()(const HelperCommand::Auto& c) const {
            return "auto " + decimal(c.fan);
        }
        std::optional<std::string> operator()(const HelperCommand::Ping&) const { return "ping"; }
        std::optional<std::string> operator()(const HelperCommand::Build&) const { return "build"; }
        std::optional<std::string> operator()(const HelperCommand::Alive&) const { return "alive"; }
    };
    return std::visit(Visitor{}, command.kind);
}

std::string HelperProtocol::encode(const HelperReply& reply) {
    if (auto ok = std::get_if<HelperReply::Ok>(&reply.kind))
        return ok->text ? "ok " + *ok->text : "ok";
    return "err " + std::get<HelperReply::Err>(reply.kind).reason;
}

// Takes an optional minus and digits, nothing else: "+5", "5x" and "-" are refused, and so is a
// number that overflows 64 bits.
std::optional<int64_t> HelperProtocol::strictInt(std::string_view word) {
    std::string_view digits = word.starts_with('-') ? word.substr(1) : word;
    if (digits.empty())
        return std::nullopt;
    for (char c : digits)
        if (c < '0' || c > '9')
            return std::nullopt;
    int64_t value = 0;
    auto res = std::from_chars(word.data(), word.data() + word.size(), value);
    if (res.ec != std::errc() || res.ptr != word.data() + word.size())
        return std::nullopt;
    return value;
}

std::optional<HelperCommand> HelperProtocol::parse(std::string_view line) {
    line = trimmed(line);
    if (line.empty())
        return std::nullopt;
    // A valid request is printable ASCII, so counting bytes counts its characters; anything else can
    // never be one.
    for (char c : line)
        if (uint8_t(c) < 0x20 || uint8_t(c) >= 0x7F)
            return std::nullopt;
    if (line.size() > maxRequestCharacters)
        return std::nullopt;
    std::vector<std::string_view> words;
    // Runs of spaces yield no empty words, so "set  2 1800" still has three. Trimming has left a
    // non-space first character, which guarantees the words.front() below.
    while (!line.empty()) {
        size_t space = line.find(' ');
        if (space != 0)
            words.push_back(line.substr(0, space));
        if (space == std::string_view::npos)
            break;
        line.remove_prefix(space + 1);
    }
    std::string command(words.front());
    for (char& c : command)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    // Reads words[i] without a bounds check, so callers test words.size() first.
    auto fanAt = [&](size_t i) -> std::optional<int64_t> {
        auto fan = strictInt(words[i]);
        if (!fan || *fan < 0 || *fan > maxFan)
            return std::nullopt;
        return fan;
    };
    if ((command == "ping" || command == "build") && words.size() == 1)
        return command == "ping" ? HelperCommand::ping() : HelperCommand::build();
    if (command == "alive" && words.size() == 1)
        return HelperCommand::alive();
    if (command == "hello" && words.size() == 2) {
        if (auto v = strictInt(words[1]))
            return HelperCommand::hello(*v);
        return std::nullopt;
    }
    if (command == "auto" && words.size() == 2) {
        if (auto fan = fanAt(1))
            return HelperCommand::autoMode(*fan);
        return std::nullopt;
    }
    if (command == "set" && words.size() == 3) {
        auto fan = fanAt(1);
        // A bad fan leaves rpm empty too, so the single test below refuses both. "set 2 12000"
        // passes, "set 2 12001" does not.
        auto rpm = fan ? strictInt(words[2]) : std::nullopt;
        if (!rpm || *rpm < 0 || *rpm > maxRPM)
            return std::nullopt;
        return HelperCommand::set(*fan, double(*rpm));
    }
    return std::nullopt;
}

// Trimming comes first, so an "ok " with empty text reads back as a plain ok, and an "err" with no
// reason is not a reply.
std::optional<HelperReply> HelperProtocol::parseReply(std::string_view line) {
    line = trimmed(line);
    if (line == "ok")
        return HelperReply::ok();
    if (line.starts_with("ok "))
        return HelperReply::ok(std::string(line.substr(3)));
    if (line.starts_with("err "))
        return HelperReply::err(std::string(line.substr(4)));
    return std::nullopt;
}

std::optional<std::string> HelperProtocol::fingerprint(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    Sha256 sha;
    std::vector<char> buffer(1 << 16);
    bool failed = false;
    for (;;) {
        // Hashes in 64 KiB pieces, so the file's size does not matter to memory. A read
        // interrupted by a signal is repeated; another error drops the digest, since a hash of
        // part of the file would look valid.
        ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            failed = true; // a directory, or an I/O error
        if (n <= 0)
            break;
        sha.update(buffer.data(), size_t(n));
    }
    ::close(fd);
    if (failed)
        return std::nullopt;
    auto digest = sha.finish();
    return Sha256::hex(digest.data(), fingerprintBytes);
}

Sha256::Sha256() : crypto_(&LibCrypto::get()), context_(crypto_->mdContextNew()) {
    // The destructor does not run when a constructor throws, so the context is released here
    // before the exception leaves.
    if (!context_ ||
        crypto_->digestInit(static_cast<EVP_MD_CTX*>(context_), crypto_->sha256(), nullptr) != 1) {
        crypto_->mdContextFree(static_cast<EVP_MD_CTX*>(context_));
        throw std::runtime_error("SHA-256 is not available");
    }
}

Sha256::~Sha256() {
    crypto_->mdContextFree(static_cast<EVP_MD_CTX*>(context_));
}

void Sha256::update(const void* data, size_t size) {
    if (size > 0)
        crypto_->digestUpdate(static_cast<EVP_MD_CTX*>(context_), data, size);
}

// Ends this hash: the context takes no further data afterwards, so use a new object for the next
// one.
Sha256::Digest Sha256::finish() {
    Digest digest{};
    unsigned int length = 0;
    crypto_->digestFinal(static_cast<EVP_MD_CTX*>(context_), digest.data(), &length);
    return digest;
}

Sha256::Digest Sha256::of(std::string_view data) {
    Sha256 sha;
    sha.update(data.data(), data.size());
    return sha.finish();
}

std::string Sha256::hex(const uint8_t* bytes, size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) {
        // The high half of the byte comes first: 0xAF becomes "af".
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 0xF];
    }
    return out;
}

} // namespace norlo
