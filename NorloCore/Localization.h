#pragma once
// Every user-visible text goes through L(): the chosen interface language, else the system's.

#include <cstddef>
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

// One text of a count in one language: the English plural as key, the forms for one and for any other
// count. A table ends with {nullptr, nullptr, nullptr}.
struct PluralEntry {
    const char* key;
    const char* one;
    const char* other;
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
    // All texts of counts of a language ("en" included: its forms for one), for checks over the tables.
    static const PluralEntry* pluralTable(std::string_view language);
    // The form a count takes in a language: "one" or "other".
    static std::string_view pluralCategory(std::string_view language, long long count);
};

// Where one English text stands for two things another language words apart ("Power": the power-supply
// sensors, and a draw in watts), the key begins with a context and this mark, as gettext keys do:
// L("estimated draw\x04" "Power"). The context is never shown.
inline constexpr char contextMark = '\x04';

// Localised text of a source text without values.
std::string L(std::string_view key);
// Localised text of a source text whose values stand as "%@" in the key.
std::string L(std::string_view key, std::initializer_list<std::string> values);

// Localised text of a count. The key is the English plural ("%@ sensors"); the form is chosen from the
// count in the interface language, so one reads "1 sensor". Without values the count fills the placeholder.
std::string Lcount(std::string_view key, long long count, std::initializer_list<std::string> values = {});

// Marks a text that is looked up with L() later, from a table of labels, so that the check over the string
// tables finds it. The text itself is returned unchanged.
template <std::size_t N> constexpr const char (&Lkey(const char (&key)[N]))[N] {
    // Only string literals are passed, and they live for the whole program.
    return key; // NOLINT(bugprone-return-const-ref-from-parameter)
}

} // namespace norlo
