/*
 * Converts 16-byte identifiers to and from hyphenated hexadecimal text and supplies the generator
 * behind new ones. Parsing takes both letter cases while writing gives upper case, so text that is
 * read and written again may change in case but not in value.
 */
#include "NorloCore/Uuid.h"

namespace norlo {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

bool isHyphenPosition(std::size_t i) {
    return i == 8 || i == 13 || i == 18 || i == 23;
}

} // namespace

std::optional<Uuid> Uuid::parse(std::string_view text) {
    if (text.size() != 36) {
        return std::nullopt;
    }
    Uuid id;
    std::size_t out = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (isHyphenPosition(i)) {
            if (text[i] != '-') {
                return std::nullopt;
            }
            ++i;
            continue;
        }
        int hi = hexValue(text[i]);
        // The index i + 1 stays in range: the length is 36, hyphens fall between whole pairs, and
        // the last pair starts at 34.
        int lo = hexValue(text[i + 1]);
        if (hi < 0 || lo < 0 || isHyphenPosition(i + 1)) {
            return std::nullopt;
        }
        // The pair "4F" gives 4 * 16 + 15 = 79; the 32 digits fill exactly 16 bytes.
        id.bytes[out++] = static_cast<std::uint8_t>(hi * 16 + lo);
        i += 2;
    }
    return id;
}

Uuid Uuid::random() {
    // Seeded once per thread, on its first call, so threads share no generator state and need no
    // lock.
    thread_local std::mt19937_64 generator = [] {
        std::random_device device;
        std::seed_seq seed{device(), device(), device(), device(), device(), device(), device(), device()};
        return std::mt19937_64(seed);
    }();
    return random(generator);
}

std::string Uuid::toString() const {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Bytes 4, 6, 8 and 10 start at digits 8, 12, 16 and 20, which puts the hyphens at the
        // positions parse checks.
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            text.push_back('-');
        }
        text.push_back(digits[bytes[i] >> 4]);
        text.push_back(digits[bytes[i] & 0x0F]);
    }
    return text;
}

} // namespace norlo
