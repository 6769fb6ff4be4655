#include "NorloCore/Localization.h"
// Choosing the interface language. Apart from the lookups because it needs ICU, which programs that only
// look texts up (the command line) then do not load.

#include <unicode/locid.h>

#include "NorloCore/ChosenLanguage.h"

namespace norlo {

void Localization::apply(const std::optional<std::string>& tag) {
    std::optional<std::string> bundle;
    if (tag && (*tag == "en" || table(*tag))) {
        bundle = *tag;
    }
    std::optional<std::string> localeId;
    if (tag) {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale loc = icu::Locale::forLanguageTag(*tag, status);
        localeId = U_SUCCESS(status) && !loc.isBogus() ? std::string(loc.getName()) : *tag;
    }
    auto& c = ChosenLanguage::shared();
    std::lock_guard guard(c.lock);
    c.bundle = bundle;
    c.locale = localeId;
}

} // namespace norlo
