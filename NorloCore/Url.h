#pragma once
// A small URL splitter for the application's own "norlo:" URLs: scheme, host, path and query
// items, percent escapes decoded. Not a general URL library.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace norlo {

struct Url {
    struct QueryItem {
        std::string name;
        std::optional<std::string> value; // absent for an item without "="
        bool operator==(const QueryItem&) const = default;
    };

    std::string scheme;               // as written
    std::optional<std::string> host;  // absent without "//" or with an empty authority
    std::string path;                 // decoded
    std::optional<std::string> query; // raw, absent without "?"

    bool operator==(const Url&) const = default;

    // Absent for text that is not a URL: no scheme, a space or control character, or a
    // broken percent escape.
    static std::optional<Url> parse(std::string_view text);

    // The query split at "&" and the first "=" of each item, names and values decoded; empty
    // items ("a=1&&b=2") are skipped. "+" stays "+".
    std::vector<QueryItem> queryItems() const;
};

} // namespace norlo
