/*
 * Turns the signed distance between two moments into one unit and a whole count, then lets ICU
 * word it for the locale. Past moments give negative counts. An ICU failure gives an empty string.
 */
#include "NorloCore/RelativeDate.h"

#include <cmath>

#include <unicode/locid.h>
#include <unicode/reldatefmt.h>
#include <unicode/unistr.h>

#include "NorloCore/Localization.h"

namespace norlo {

std::string RelativeDate::describe(double date, double now) {
    return describe(date, now, Localization::locale());
}

std::string RelativeDate::describe(double date, double now, const std::string& localeId) {
    double offset = date - now;
    // Without this an infinite distance would match the year step with an infinite count; zero
    // seconds is worded as the present moment.
    if (!std::isfinite(offset)) {
        offset = 0;
    }
    struct Step {
        double seconds;
        URelativeDateTimeUnit unit;
    };
    // The largest unit of which at least one whole lies between the two moments.
    static constexpr Step steps[] = {
        {365.0 * 86400.0, UDAT_REL_UNIT_YEAR}, {30.0 * 86400.0, UDAT_REL_UNIT_MONTH},
        {7.0 * 86400.0, UDAT_REL_UNIT_WEEK},   {86400.0, UDAT_REL_UNIT_DAY},
        {3600.0, UDAT_REL_UNIT_HOUR},          {60.0, UDAT_REL_UNIT_MINUTE},
    };
    URelativeDateTimeUnit unit = UDAT_REL_UNIT_SECOND;
    double count = std::trunc(offset);
    for (const auto& step : steps) {
        if (std::fabs(offset) >= step.seconds) {
            unit = step.unit;
            // Truncation drops the remainder toward zero: an offset of -150 seconds gives -2.5
            // minutes, so a count of -2. The steps run from large to small, so the first match is
            // the largest unit.
            count = std::trunc(offset / step.seconds);
            break;
        }
    }
    UErrorCode status = U_ZERO_ERROR;
    icu::RelativeDateTimeFormatter formatter(icu::Locale(localeId.c_str()), nullptr, UDAT_STYLE_LONG,
                                             UDISPCTX_CAPITALIZATION_NONE, status);
    if (U_FAILURE(status)) {
        return {};
    }
    icu::UnicodeString text;
    formatter.format(count, unit, text, status);
    if (U_FAILURE(status)) {
        return {};
    }
    std::string out;
    text.toUTF8String(out);
    return out;
}

} // namespace norlo
