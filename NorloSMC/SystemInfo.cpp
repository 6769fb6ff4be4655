/*
 * Answers questions about the machine from small text files, most of them supplied by the kernel.
 * The CPU queries read the whole list with readSmallFile and walk its lines with eachCPUField,
 * while the model query cuts a file down to one clean value with oneValue. No result is kept
 * between calls, so each call reads its files again. An unreadable file shows as an absent value,
 * or for the core count as a fall back to the online CPU count.
 */
#include "NorloSMC/SystemInfo.h"

#include <cerrno>
#include <fcntl.h>
#include <set>
#include <string_view>
#include <unistd.h>
#include <utility>

#include "NorloCore/ChassisSelection.h"
#include "NorloCore/TextTrim.h"

namespace norlo {

namespace {

// Kernel text files report no size, so read to the end, with a bound against a runaway file.
std::optional<std::string> readSmallFile(const std::string& path, size_t limit = 8 << 20) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    std::string text;
    char buf[4096];
    // The limit is tested before each read, so the text can end up to 4095 bytes past it. A longer
    // file is cut there and still counts as read.
    while (text.size() < limit) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // A read error drops what was gathered so far, so callers never parse a file that broke
        // off halfway.
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) {
            break;
        }
        text.append(buf, size_t(n));
    }
    ::close(fd);
    return text;
}

// Well-formed UTF-8 passes unchanged; each invalid byte becomes U+FFFD.
std::string validUTF8(std::string_view s) {
    std::string out;
    size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        // The lead byte tells the sequence length: 0xC3 gives 2, 0xE2 gives 3, and a stray
        // continuation byte such as 0x80 gives 0, which is invalid.
        size_t len = c < 0x80             ? 1
                     : (c & 0xE0) == 0xC0 ? 2
                     : (c & 0xF0) == 0xE0 ? 3
                     : (c & 0xF8) == 0xF0 ? 4
                                          : 0;
        bool ok = len > 0 && i + len <= s.size();
        char32_t cp = len == 1 ? c : len == 2 ? c & 0x1F : len == 3 ? c & 0x0F : c & 0x07;
        for (size_t k = 1; ok && k < len; ++k) {
            auto cc = static_cast<unsigned char>(s[i + k]);
            ok = (cc & 0xC0) == 0x80;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Reject overlong forms, surrogates and values past U+10FFFF.
        if (ok && len > 1) {
            // Indexed by sequence length. The bytes C0 80 decode to 0, below the 0x80 a two-byte
            // form needs, so they are refused.
            static constexpr char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
            ok = cp >= least[len] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
        }
        if (ok) {
            out.append(s.substr(i, len));
            i += len;
        } else {
            out.append("\xEF\xBF\xBD");
            // Step over one byte only, so that a good character after a broken lead byte survives:
            // E2 followed by "A" gives U+FFFD and then "A".
            i += 1;
        }
    }
    return out;
}

// The text of a one-value file up to its first NUL, trailing blanks trimmed; none when nothing is left.
std::optional<std::string> oneValue(const std::string& path) {
    auto text = readSmallFile(path, 64 << 10);
    if (!text) {
        return std::nullopt;
    }
    std::string_view v(*text);
    // Without a NUL, find returns npos and substr keeps the whole text.
    v = v.substr(0, v.find('\0'));
    auto end = v.find_last_not_of(whitespaceChars);
    if (end == std::string_view::npos) {
        return std::nullopt;
    }
    return validUTF8(v.substr(0, end + 1));
}

// "key<TAB>: value" lines; blocks of lines, one per CPU, separated by empty lines.
template <typename Visit> void eachCPUField(std::string_view text, Visit visit) {
    int block = 0;
    while (!text.empty()) {
        auto nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
        if (trimWhitespace(line).empty()) {
            // Two empty lines in a row skip a number, so block numbers serve to tell blocks apart,
            // not to count CPUs.
            ++block;
            continue;
        }
        auto colon = line.find(':');
        if (colon == std::string_view::npos) {
            continue;
        }
        if (!visit(block, trimWhitespace(line.substr(0, colon)), trimWhitespace(line.substr(colon + 1)))) {
            return;
        }
    }
}

} // namespace

int SystemInfo::physicalCPUCount(const SystemInfoPaths& paths) {
    if (auto text = readSmallFile(paths.cpuinfo)) {
        std::set<std::pair<std::string, std::string>> cores;
        int current = -1;
        std::string physical, core; // empty until the block names them
        // A block counts only when it named both ids. Threads of one core give the same pair,
        // which the set holds once: blocks (0,0), (0,1), (0,0), (0,1) make 2 cores.
        auto flush = [&] {
            if (!physical.empty() && !core.empty()) {
                cores.emplace(physical, core);
            }
            physical.clear();
            core.clear();
        };
        eachCPUField(*text, [&](int block, std::string_view key, std::string_view value) {
            if (block != current) {
                flush();
                current = block;
            }
            if (key == "physical id") {
                physical = value;
            } else if (key == "core id") {
                core = value;
            }
            return true;
        });
        // No later block follows the last one to trigger its flush, so it is added here.
        flush();
        if (!cores.empty()) {
            return int(cores.size());
        }
    }
    long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? int(online) : 1;
}

std::optional<std::string> SystemInfo::model(const SystemInfoPaths& paths) {
    if (auto dmi = oneValue(paths.dmiProductName)) {
        return dmi;
    }
    return oneValue(paths.deviceTreeModel);
}

std::optional<std::string> SystemInfo::cpuBrand(const SystemInfoPaths& paths) {
    auto text = readSmallFile(paths.cpuinfo);
    if (!text) {
        return std::nullopt;
    }
    std::optional<std::string> brand;
    eachCPUField(*text, [&](int, std::string_view key, std::string_view value) {
        if (key != "model name") {
            return true;
        }
        // The first "model name" line ends the search even when its value is empty; the brand is
        // then absent.
        if (!value.empty()) {
            brand = validUTF8(value);
        }
        return false;
    });
    return brand;
}

std::optional<std::string> ChassisSelection::hardwareIdentifier() {
    return SystemInfo::model();
}

} // namespace norlo
