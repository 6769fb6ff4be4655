/*
 * Splits a URL into scheme, host, path and query. After the scheme, parse cuts off the fragment,
 * the query and the authority in that order, and what remains is the path. The query is stored
 * undecoded, so that queryItems can split it at its separators first and an escaped "&" or "="
 * stays part of a name or value.
 */
#include "NorloCore/Url.h"

#include <charconv>
#include <system_error>

namespace norlo {

namespace {

std::optional<std::string> percentDecoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Both digits must lie inside the text, so "%4" at the end is rejected before anything is
        // read.
        if (i + 2 >= text.size()) {
            return std::nullopt;
        }
        // Unsigned, so a sign is no digit.
        unsigned byte = 0;
        const char* digits = text.data() + i + 1;
        auto result = std::from_chars(digits, digits + 2, byte, 16);
        // The end pointer is checked as well, because "4g" parses successfully after one digit.
        if (result.ec != std::errc() || result.ptr != digits + 2) {
            return std::nullopt;
        }
        out += static_cast<char>(byte);
        i += 2;
    }
    return out;
}

bool isSchemeChar(char ch, bool first) {
    bool alpha = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z');
    if (first) {
        return alpha;
    }
    return alpha || (ch >= '0' && ch <= '9') || ch == '+' || ch == '-' || ch == '.';
}

} // namespace

std::optional<Url> Url::parse(std::string_view text) {
    for (char ch : text) {
        // Where char is signed, bytes above 0x7F would be negative and fail the comparison below;
        // as unsigned values they pass.
        auto byte = static_cast<unsigned char>(ch);
        if (byte <= 0x20 || byte == 0x7F) {
            return std::nullopt;
        }
    }
    std::size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < colon; ++i) {
        if (!isSchemeChar(text[i], i == 0)) {
            return std::nullopt;
        }
    }
    Url url;
    url.scheme = std::string(text.substr(0, colon));
    std::string_view rest = text.substr(colon + 1);

    // The fragment belongs to nobody here; it is cut off first.
    if (std::size_t hash = rest.find('#'); hash != std::string_view::npos) {
        if (!percentDecoded(rest.substr(hash + 1))) {
            return std::nullopt;
        }
        rest = rest.substr(0, hash);
    }
    if (std::size_t question = rest.find('?'); question != std::string_view::npos) {
        // A bare "?" gives a present but empty query, distinct from none.
        url.query = std::string(rest.substr(question + 1));
        rest = rest.substr(0, question);
        if (!percentDecoded(*url.query)) {
            return std::nullopt;
        }
    }
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        std::size_t slash = rest.find('/');
        std::string_view authority = rest.substr(0, slash);
        // The path keeps its leading slash, and is empty when the authority runs to the end.
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
        // User information up to the last "@" is dropped without checking its escapes.
        if (std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
            authority.remove_prefix(at + 1);
        }
        // A port is digits after the last ":" (an IPv6 literal in brackets keeps its colons).
        if (std::size_t portColon = authority.rfind(':');
            portColon != std::string_view::npos && authority.find(']', portColon) == std::string_view::npos) {
            std::string_view port = authority.substr(portColon + 1);
            bool digits = true;
            // An empty port, as in "host:", passes; the port is checked for digits and then
            // discarded.
            for (char ch : port) {
                digits = digits && ch >= '0' && ch <= '9';
            }
            if (!digits) {
                return std::nullopt;
            }
            authority = authority.substr(0, portColon);
        }
        auto host = percentDecoded(authority);
        if (!host) {
            return std::nullopt;
        }
        if (!host->empty()) {
            url.host = std::move(*host);
        }
    }
    auto path = percentDecoded(rest);
    if (!path) {
        return std::nullopt;
    }
    url.path = std::move(*path);
    return url;
}

std::vector<Url::QueryItem> Url::queryItems() const {
    std::vector<QueryItem> items;
    if (!query) {
        return items;
    }
    std::string_view rest = *query;
    while (true) {
        std::size_t amp = rest.find('&');
        std::string_view item = rest.substr(0, amp);
        // Empty pieces are skipped, so "a=1&&b" yields two items.
        if (!item.empty()) {
            std::size_t eq = item.find('=');
            QueryItem entry;
            // parse() has checked every escape of the query.
            entry.name = percentDecoded(item.substr(0, eq)).value_or(std::string());
            // Only the first "=" separates, so "a=b=c" has the value "b=c"; without one, value is
            // not assigned.
            if (eq != std::string_view::npos) {
                entry.value = percentDecoded(item.substr(eq + 1)).value_or(std::string());
            }
            items.push_back(std::move(entry));
        }
        if (amp == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(amp + 1);
    }
    return items;
}

} // namespace norlo
