/*
 * Finds the text for a key in the language in use and fills values into it. L() and Lcount() ask
 * bundle() for the language, look for the key in a compiled-in table and hand the pattern found,
 * or else the key's own text, to fill(). An explicit choice of language lives in ChosenLanguage,
 * which is shared and read under its lock; without one, the environment variables decide. English
 * has no string table because its texts are the keys, but it does have a plural table.
 */
#include "NorloCore/Localization.h"

#include <cstdlib>
#include <mutex>
#include <unordered_map>

#include "NorloCore/ChosenLanguage.h"

namespace norlo {

namespace {

#include "StringTables.inc"

using Index = std::unordered_map<std::string_view, const char*>;

const Index* indexFor(std::string_view language) {
    // Built once, on the first call for whatever language. The keys are views of the table's
    // strings, not copies, and for a duplicate key emplace keeps the first entry.
    static const Index de = [] {
        Index idx;
        for (const StringEntry* e = table_de; e->key; ++e) {
            idx.emplace(e->key, e->value);
        }
        return idx;
    }();
    if (language == "de") {
        return &de;
    }
    return nullptr;
}

// "de_DE.UTF-8@euro" -> "de_DE"
std::string stripEncoding(std::string_view value) {
    // Without either mark, end is npos and substr keeps the whole value.
    auto end = value.find_first_of(".@");
    return std::string(value.substr(0, end));
}

std::string languageOf(std::string_view localeId) {
    auto end = localeId.find_first_of("_-");
    return std::string(localeId.substr(0, end));
}

std::optional<std::string> systemBundle() {
    auto shipped = Localization::shippedLanguages();
    // The outer loop follows the system's order of preference, so that order decides and not the
    // shipped one: "fr:de:en" skips French and gives "de".
    for (const auto& lang : Localization::systemLanguages()) {
        auto code = languageOf(lang);
        for (const auto& s : shipped) {
            if (s == code) {
                return s;
            }
        }
    }
    return std::nullopt;
}

} // namespace

ChosenLanguage& ChosenLanguage::shared() {
    static ChosenLanguage chosen;
    return chosen;
}

std::vector<std::string> Localization::shippedLanguages() {
    return {"en", "de"};
}

std::string Localization::bundle() {
    {
        auto& c = ChosenLanguage::shared();
        // The lock covers only this block, and the string is copied while it is held, so a later
        // change of language cannot alter what the caller got.
        std::lock_guard guard(c.lock);
        if (c.bundle) {
            return *c.bundle;
        }
    }
    // The environment's languages are read once: they do not change while the process runs, and texts are
    // looked up at every refresh.
    static const std::string system = systemBundle().value_or("en");
    return system;
}

std::string Localization::locale() {
    {
        auto& c = ChosenLanguage::shared();
        std::lock_guard guard(c.lock);
        if (c.locale) {
            return *c.locale;
        }
    }
    // Unlike bundle(), this takes the first system language even when no table exists for it: with
    // "fr_FR" alone, values follow French while texts stay English.
    auto langs = systemLanguages();
    return langs.empty() ? std::string("en_US") : langs.front();
}

std::vector<std::string> Localization::systemLanguages() {
    std::vector<std::string> out;
    auto add = [&](std::string_view v) {
        auto s = stripEncoding(v);
        // Checked after stripping, so "C.UTF-8" is dropped just like "C". Empty parts, as in
        // "de::en", go the same way.
        if (!s.empty() && s != "C" && s != "POSIX") {
            out.push_back(s);
        }
    };
    if (const char* language = std::getenv("LANGUAGE"); language && *language) {
        std::string_view rest(language);
        while (!rest.empty()) {
            auto colon = rest.find(':');
            add(rest.substr(0, colon));
            // The end has to be handled apart: npos + 1 wraps to 0, so substr would return the
            // same text again and the loop would never finish.
            rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        }
    }
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (const char* v = std::getenv(name); v && *v) {
            add(v);
            // Only the first variable that is set counts, even if add() dropped its value:
            // LC_ALL=C hides LANG=de_DE.
            break;
        }
    }
    return out;
}

const StringEntry* Localization::table(std::string_view language) {
    if (language == "de") {
        return table_de;
    }
    return nullptr;
}

const PluralEntry* Localization::pluralTable(std::string_view language) {
    if (language == "en") {
        return plural_en;
    }
    if (language == "de") {
        return plural_de;
    }
    return nullptr;
}

std::string_view Localization::pluralCategory(std::string_view /*language*/, long long count) {
    // English and German, the languages shipped, have the one form for exactly 1 and the other form for
    // every other count, 0 included. A language with more forms brings its rule here.
    return count == 1 ? "one" : "other";
}

const char* Localization::lookup(std::string_view language, std::string_view key) {
    const Index* idx = indexFor(language);
    if (!idx) {
        return nullptr;
    }
    auto it = idx->find(key);
    return it == idx->end() ? nullptr : it->second;
}

std::string Localization::fill(std::string_view pattern, const std::vector<std::string>& values) {
    std::string out;
    out.reserve(pattern.size() + 16);
    // Counts the "%@" forms only; a positional placeholder does not advance it.
    size_t next = 0;
    for (size_t i = 0; i < pattern.size(); ++i) {
        char ch = pattern[i];
        // A percent sign at the very end has nothing after it to form a placeholder and is copied
        // as it is.
        if (ch != '%' || i + 1 >= pattern.size()) {
            out += ch;
            continue;
        }
        if (pattern[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        if (pattern[i + 1] == '@') {
            if (next < values.size()) {
                out += values[next];
            }
            // Advances even when no value was left; a placeholder without a value becomes empty
            // text.
            ++next;
            ++i;
            continue;
        }
        // Positional form "%N$@".
        size_t j = i + 1;
        size_t pos = 0;
        while (j < pattern.size() && pattern[j] >= '0' && pattern[j] <= '9') {
            pos = pos * 10 + size_t(pattern[j] - '0');
            ++j;
        }
        // For "%2$@" at i = 0 the digits end at j = 2 with pos = 2, so values[1] is added and i
        // moves to 3, the "@"; the loop then goes on behind it.
        if (j > i + 1 && j + 1 < pattern.size() && pattern[j] == '$' && pattern[j + 1] == '@') {
            if (pos >= 1 && pos <= values.size()) {
                out += values[pos - 1];
            }
            i = j + 1;
            continue;
        }
        // Not a placeholder after all: only the percent sign is copied, and the characters after
        // it pass through the loop as plain text, as in "50% off".
        out += ch;
    }
    return out;
}

// Scans by the same rules as fill(), so a change to the placeholder syntax must be made in both.
// "%@ of %2$@" gives 1, 2.
std::vector<int> Localization::placeholders(std::string_view pattern) {
    std::vector<int> out;
    int next = 0;
    for (size_t i = 0; i + 1 < pattern.size(); ++i) {
        if (pattern[i] != '%') {
            continue;
        }
        if (pattern[i + 1] == '%') {
            ++i;
        } else if (pattern[i + 1] == '@') {
            out.push_back(++next);
            ++i;
        } else {
            size_t j = i + 1;
            int pos = 0;
            while (j < pattern.size() && pattern[j] >= '0' && pattern[j] <= '9') {
                pos = pos * 10 + (pattern[j] - '0');
                ++j;
            }
            if (j > i + 1 && j + 1 < pattern.size() && pattern[j] == '$' && pattern[j + 1] == '@') {
                out.push_back(pos);
                i = j + 1;
            }
        }
    }
    return out;
}

std::string L(std::string_view key) {
    return L(key, {});
}

std::string L(std::string_view key, std::initializer_list<std::string> values) {
    const char* translated = Localization::lookup(Localization::bundle(), key);
    std::string_view pattern = translated ? std::string_view(translated) : key;
    if (!translated) {
        // Untranslated, a key with a context shows only its text.
        if (const auto mark = key.find(contextMark); mark != std::string_view::npos) {
            pattern = key.substr(mark + 1);
        }
    }
    return Localization::fill(pattern, std::vector<std::string>(values));
}

std::string Lcount(std::string_view key, long long count, std::initializer_list<std::string> values) {
    // Read once, so that the table and the plural rule belong to the same language even if the
    // choice changes meanwhile.
    const std::string language = Localization::bundle();
    std::string_view pattern = key;
    if (const PluralEntry* e = Localization::pluralTable(language)) {
        for (; e->key; ++e) {
            // When no entry matches, the key stays the pattern, so the English plural is shown
            // even for a count of one.
            if (key == e->key) {
                pattern = Localization::pluralCategory(language, count) == "one" ? e->one : e->other;
                break;
            }
        }
    }
    std::vector<std::string> filled(values);
    // Values from the caller are used as they stand; count then only selects the form and is not
    // added to them.
    if (filled.empty()) {
        filled.push_back(std::to_string(count));
    }
    return Localization::fill(pattern, filled);
}

} // namespace norlo
