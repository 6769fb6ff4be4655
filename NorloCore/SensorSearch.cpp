/*
 * Matches a typed query against a sensor's texts by folding both sides the same way and then
 * looking for a plain substring.
 */
#include "NorloCore/SensorSearch.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

namespace norlo {

std::string SensorSearch::fold(std::string_view text) {
    icu::UnicodeString s = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())));
    s.foldCase(U_FOLD_CASE_DEFAULT);
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    if (U_SUCCESS(status)) {
        // Decomposition splits an accented letter into its base letter and a combining mark, which
        // the loop below drops; if it fails, precomposed letters keep their accents.
        icu::UnicodeString decomposed = nfd->normalize(s, status);
        if (U_SUCCESS(status)) {
            s = decomposed;
        }
    }
    icu::UnicodeString out;
    for (int32_t i = 0; i < s.length();) {
        const UChar32 c = s.char32At(i);
        if (u_charType(c) != U_NON_SPACING_MARK) {
            out.append(c);
        }
        // A character outside the basic plane takes two UTF-16 units.
        i += U16_LENGTH(c);
    }
    std::string utf8;
    out.toUTF8String(utf8);
    return utf8;
}

bool SensorSearch::matches(std::string_view query, const std::vector<std::string>& candidates) {
    const auto first = query.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return true;
    }
    const auto last = query.find_last_not_of(" \t");
    const std::string q = fold(query.substr(first, last - first + 1));
    // A query made only of combining marks folds to nothing and counts as blank.
    if (q.empty()) {
        return true;
    }
    return std::any_of(candidates.begin(), candidates.end(), [&](const std::string& candidate) {
        return !candidate.empty() && fold(candidate).find(q) != std::string::npos;
    });
}

} // namespace norlo
