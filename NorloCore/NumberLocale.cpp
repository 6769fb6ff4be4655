#include "NorloCore/NumberFormat.h"
// The locale side of number formatting, apart from the formatting itself so that programs that only
// format data (the command line) do not load ICU.

#include <map>
#include <mutex>

#include <unicode/dcfmtsym.h>
#include <unicode/locid.h>

#include "NorloCore/Localization.h"

namespace norlo {

NumberLocale NumberLocale::of(const std::string& localeId) {
    // Building ICU symbols is costly and texts are formatted every frame: remember each locale.
    static std::mutex lock;
    static std::map<std::string, NumberLocale> cache;
    std::lock_guard guard(lock);
    if (auto it = cache.find(localeId); it != cache.end()) {
        return it->second;
    }
    NumberLocale out;
    UErrorCode status = U_ZERO_ERROR;
    icu::DecimalFormatSymbols symbols(icu::Locale(localeId.c_str()), status);
    if (U_SUCCESS(status)) {
        std::string sep;
        symbols.getSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol).toUTF8String(sep);
        if (!sep.empty()) {
            out.decimalSeparator = sep;
        }
    }
    cache.emplace(localeId, out);
    return out;
}

NumberLocale NumberLocale::current() {
    return of(Localization::locale());
}

} // namespace norlo
