#pragma once
// Rules of the language menu: its entries and the check of a stored language.

#include <optional>
#include <string>
#include <vector>

namespace norlo {

struct LanguageChoice {
    struct Entry {
        std::optional<std::string> tag; // absent: follow the system
        std::string name;
        std::string id() const { return tag.value_or("system"); }
        bool operator==(const Entry&) const = default;
    };

    // The language's own name for itself, first character upper-cased.
    static std::string endonym(const std::string& tag);
    // The system entry first, then the shipped languages sorted by their own names.
    static std::vector<Entry> menu(const std::vector<std::string>& shipped, const std::string& systemName);
    // The stored tag when a shipped tag equals it exactly, else nothing.
    static std::optional<std::string> resolve(const std::optional<std::string>& stored,
                                              const std::vector<std::string>& shipped);
};

} // namespace norlo
