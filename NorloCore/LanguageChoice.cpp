/*
 * Builds the language menu from the shipped tags and checks a stored choice against them. menu()
 * names each tag through endonym(), sorts by those names and puts the system entry on top.
 * resolve() works apart from both, and nothing is kept between calls.
 */
#include "NorloCore/LanguageChoice.h"

#include <algorithm>
#include <memory>

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

namespace norlo {

std::string LanguageChoice::endonym(const std::string& tag) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale loc = icu::Locale::forLanguageTag(tag, status);
    std::string name;
    // A tag ICU rejects, or one without a language part, leaves the name empty, so the tag itself
    // is used below.
    if (U_SUCCESS(status) && !loc.isBogus() && *loc.getLanguage()) {
        icu::UnicodeString display;
        loc.getDisplayName(loc, display);
        display.toUTF8String(name);
        // ICU echoes the code itself when it has no name for it.
        if (name == loc.getName() || name == tag) {
            name.clear();
        }
    }
    if (name.empty()) {
        name = tag;
    }
    if (name.empty()) {
        return name;
    }
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(name);
    // The first character can take two UTF-16 units; a fixed length of 1 would cut such a pair in
    // half.
    int32_t firstLen = U16_LENGTH(u.char32At(0));
    icu::UnicodeString first = u.tempSubString(0, firstLen);
    // Upper-cased by the rules of the language itself: in Turkish a leading "i" becomes "İ", not
    // "I".
    first.toUpper(loc);
    std::string out;
    (first + u.tempSubString(firstLen)).toUTF8String(out);
    return out;
}

std::vector<LanguageChoice::Entry> LanguageChoice::menu(const std::vector<std::string>& shipped,
                                                        const std::string& systemName) {
    std::vector<Entry> entries;
    for (const auto& tag : shipped) {
        entries.push_back({tag, endonym(tag)});
    }
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> coll(icu::Collator::createInstance(icu::Locale::getDefault(), status));
    if (U_SUCCESS(status) && coll) {
        coll->setStrength(icu::Collator::SECONDARY); // case-insensitive
        // Stable, so names that compare equal keep the order of the shipped list.
        std::stable_sort(entries.begin(), entries.end(), [&](const Entry& a, const Entry& b) {
            UErrorCode st = U_ZERO_ERROR;
            return coll->compareUTF8(a.name, b.name, st) == UCOL_LESS;
        });
    } else {
        // Without a collator the names are compared by bytes, which puts accented first letters
        // after "Z".
        std::stable_sort(entries.begin(), entries.end(),
                         [](const Entry& a, const Entry& b) { return a.name < b.name; });
    }
    // Inserted after sorting, so it stays first whatever systemName says.
    entries.insert(entries.begin(), Entry{std::nullopt, systemName});
    return entries;
}

std::optional<std::string> LanguageChoice::resolve(const std::optional<std::string>& stored,
                                                   const std::vector<std::string>& shipped) {
    if (!stored) {
        return std::nullopt;
    }
    if (std::find(shipped.begin(), shipped.end(), *stored) != shipped.end()) {
        return stored;
    }
    return std::nullopt;
}

} // namespace norlo
