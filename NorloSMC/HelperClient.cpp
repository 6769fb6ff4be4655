/*
 * Sends a command to a daemon as one text line over a Unix socket and reads one line back as the
 * reply. The public calls take lock_ and go through exchange(), which encodes the command and has
 * attempt() send it and wait, on the descriptor that connection() keeps or opens. The private
 * methods rely on the caller holding lock_; it is not recursive, so a public call made from inside
 * another would deadlock.
 */
#include "NorloSMC/HelperClient.h"

#include <cerrno>
#include <charconv>
#include <chrono>
#include <poll.h>
#include <sys/socket.h>

#include "NorloSMC/UnixSocket.h"

namespace norlo {

namespace {

// The bytes as UTF-8, each invalid sequence replaced by U+FFFD.
std::string validUtf8(std::string_view in) {
    // Decodes one sequence at a time: the lead byte gives its length n, and 0 marks a byte that
    // cannot lead. C3 A9 gives n = 2 and c = 3 << 6 | 0x29 = 0xE9, which is kept; C0 80 decodes to
    // 0, below 0x80, so it is rejected as overlong.
    std::string out;
    out.reserve(in.size());
    size_t i = 0;
    while (i < in.size()) {
        uint8_t b = uint8_t(in[i]);
        size_t n = b < 0x80             ? 1
                   : (b & 0xE0) == 0xC0 ? 2
                   : (b & 0xF0) == 0xE0 ? 3
                   : (b & 0xF8) == 0xF0 ? 4
                                        : 0;
        bool valid = n > 0 && i + n <= in.size();
        uint32_t c = n == 1 ? b : n == 2 ? b & 0x1Fu : n == 3 ? b & 0x0Fu : b & 0x07u;
        for (size_t k = 1; valid && k < n; ++k) {
            uint8_t cont = uint8_t(in[i + k]);
            valid = (cont & 0xC0) == 0x80;
            c = c << 6 | (cont & 0x3Fu);
        }
        // Overlong forms, surrogates and values past U+10FFFF are invalid too.
        if (valid && ((n == 2 && c < 0x80) || (n == 3 && c < 0x800) || (n == 4 && c < 0x10000) ||
                      (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF))
            valid = false;
        if (valid) {
            out.append(in.substr(i, n));
            i += n;
        } else {
            out += "\xEF\xBF\xBD";
            // Only one byte is skipped, so a good character right after a broken lead survives: C3
            // 41 becomes U+FFFD and then A.
            ++i;
        }
    }
    return out;
}

// An optional sign, then ASCII digits only, fitting 64 bits.
std::optional<int64_t> signedDecimal(std::string_view text) {
    std::string_view digits = text;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    // from_chars accepts a minus but not a plus, so only a minus is put back: +7 is parsed as 7.
    // Parsing the minus together with the digits lets the lowest 64-bit value fit.
    std::string normal = (negative ? "-" : "") + std::string(digits);
    int64_t value = 0;
    auto res = std::from_chars(normal.data(), normal.data() + normal.size(), value);
    if (res.ec != std::errc() || res.ptr != normal.data() + normal.size())
        return std::nullopt;
    return value;
}

} // namespace

HelperClient& HelperClient::shared() {
    static HelperClient client(defaultSocketPath);
    return client;
}

HelperClient::HelperClient(std::string socketPath, double timeout)
    : path_(std::move(socketPath)), timeout_(timeout) {}

HelperClient::~HelperClient() {
    UnixSocket::close(fd_);
}

std::optional<HelperReply> HelperClient::send(const HelperCommand& command) {
    std::lock_guard guard(lock_);
    return exchange(command);
}

bool HelperClient::isAvailable() {
    std::lock_guard guard(lock_);
    auto reply = exchange(HelperCommand::hello(HelperProtocol::version));
    // An absent text compares unequal. If the daemon answers ok with version 2, this is false
    // while handshake() still returns 2.
    return reply && reply->isOk() && reply->text() == std::to_string(HelperProtocol::version);
}

std::optional<int64_t> HelperClient::handshake() {
    std::lock_guard guard(lock_);
    auto reply = exchange(HelperCommand::hello(HelperProtocol::version));
    if (!reply || !reply->isOk() || !reply->text())
        return std::nullopt;
    return signedDecimal(*reply->text());
}

std::optional<std::string> HelperClient::reportedBuild() {
    std::lock_guard guard(lock_);
    auto reply = exchange(HelperCommand::build());
    if (!reply || !reply->isOk())
        return std::nullopt;
    return reply->text();
}

std::optional<HelperReply> HelperClient::exchange(const HelperCommand& command) {
    auto line = HelperProtocol::encode(command);
    if (!line)
        return std::nullopt;
    // Any parsed reply ends the exchange, whether isOk() or not. An attempt that timed out after
    // sending is repeated too, so the daemon can receive one command twice.
    if (auto reply = attempt(*line))
        return reply;
    // The connection may have been closed by the daemon while idle: once more on a fresh one.
    UnixSocket::close(fd_);
    return attempt(*line);
}

std::optional<HelperReply> HelperClient::attempt(const std::string& line) {
    int fd = connection();
    if (fd < 0)
        return std::nullopt;
    std::string request = line + "\n";
    if (!UnixSocket::sendAll(fd, request))
        return std::nullopt;

    // Read until a whole reply line has come: a line split in transit must not be read as another one.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeout_);
    std::string received;
    for (;;) {
        // Line feeds in front are skipped: "\n\nok 1\n" gives start 2 and lf 6, so first is the 4
        // characters "ok 1". Once 256 bytes are in without a closing line feed, the line is taken
        // as it stands.
        size_t start = received.find_first_not_of('\n');
        size_t lf = start == std::string::npos ? std::string::npos : received.find('\n', start);
        if (lf != std::string::npos || received.size() >= maxReplyBytes) {
            std::string first = start == std::string::npos
                                    ? std::string()
                                    : received.substr(start, lf == std::string::npos ? lf : lf - start);
            if (first.empty())
                return std::nullopt;
            return HelperProtocol::parseReply(validUtf8(first));
        }
        // The deadline is fixed before the loop, so a reply that trickles in cannot stretch the
        // wait. A remainder under one millisecond truncates to 0 and counts as expired.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return std::nullopt;
        pollfd p{fd, POLLIN, 0};
        int ready = ::poll(&p, 1, int(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return std::nullopt;
        char buffer[maxReplyBytes];
        // The lock serialises exchanges over the one connection; poll() above bounds the wait.
        // NOLINTNEXTLINE(clang-analyzer-unix.BlockInCriticalSection): see above
        ssize_t n = ::recv(fd, buffer, maxReplyBytes - received.size(), 0);
        if (n < 0 && errno == EINTR)
            continue;
        // At least one byte was asked for, since a full buffer has already returned above, so 0
        // means that the other end closed.
        if (n <= 0)
            return std::nullopt;
        received.append(buffer, size_t(n));
    }
}

int HelperClient::connection() {
    if (fd_ >= 0)
        return fd_;
    fd_ = UnixSocket::connect(path_, timeout_);
    return fd_;
}

} // namespace norlo
