#pragma once
// Every user-visible text goes through L(): the chosen interface language, else the system's.

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace norlo {

// One compiled-in string table: English source text -> translation, ended by {nullptr, nullptr}.
struct StringEntry {
    const char* key;
    const char* value;
};

class Localization {
public:
    // The languages the application ships tables for, English (the source texts) first.
    static std::vector<std::string> shippedLanguages();

    // Chooses the interface language; nothing follows the system. A tag without a table still sets the
    // locale used for values, while texts fall back to the system's language.
    static void apply(const std::optional<std::string>& tag);

    // Language whose table lookups use now ("en" means the source texts).
    static std::string bundle();
    // Locale identifier (ICU form, e.g. "de", "en_US") used for values: the chosen one, else the system's.
    static std::string locale();

    // The system's preferred languages, from LANGUAGE / LC_ALL / LC_MESSAGES / LANG.
    static std::vector<std::string> systemLanguages();

    // Looks a key up in one language's table; absent when the table or the entry is missing.
    static const char* lookup(std::string_view language, std::string_view key);

    // Fills "%@" (in order) and "%N$@" (by position) with values; "%%" is a percent sign.
    static std::string fill(std::string_view pattern, const std::vector<std::string>& values);

    // The placeholders a pattern uses, as value positions (1-based), in order of appearance.
    static std::vector<int> placeholders(std::string_view pattern);

    // All entries of a language's table, for checks over the tables.
    static const StringEntry* table(std::string_view language);
};

// Localised text of a source text without values.
std::string L(std::string_view key);
// Localised text of a source text whose values stand as "%@" in the key.
std::string L(std::string_view key, std::initializer_list<std::string> values);

} // namespace norlo
