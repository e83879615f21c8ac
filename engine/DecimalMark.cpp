/*
 * Holds the process-wide decimal mark, which stays '.' until UpdateDecimalMark replaces it.
 */
#include "engine/DecimalMark.h"

#include <langinfo.h>
#include <locale.h>

char DecimalMark = '.';

char LocaleDecimalMark() {
    // A private locale object: the process locale stays untouched.
    locale_t locale = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0));
    if (locale == static_cast<locale_t>(0))
        return '.';
    char mark = '.';
    const char* radix = nl_langinfo_l(RADIXCHAR, locale);
    if (radix != nullptr && radix[0] != '\0' && radix[1] == '\0')
        mark = radix[0];
    // radix points into the locale's own data, so mark has to be copied out before this call.
    freelocale(locale);
    return mark;
}

void UpdateDecimalMark() {
    DecimalMark = LocaleDecimalMark();
}
