/*
 * Builds the set of names and markers used to write dates and times from the platform's locale
 * database. A locale handle is opened by name, falling back to "C" when that fails, every string
 * is copied out of it and the handle is freed. The result for the environment's locale is built
 * once and shared by reference afterwards.
 */
#include "time_locale.h"

#include <langinfo.h>
#include <locale.h>

namespace plat {

namespace {

// The first character of the locale's numeric date picture that is not part
// of a conversion, e.g. "/" from "%m/%d/%y" or "." from "%d.%m.%Y".
std::string separatorFromPicture(const char *picture)
{
    for (const char *p = picture; *p != '\0'; ++p) {
        // Steps over the percent sign and the one character after it: "%d.%m.%Y" passes "%d" and
        // returns ".".
        if (*p == '%') {
            if (p[1] == '\0')
                break;
            ++p;
            continue;
        }
        return std::string(1, *p);
    }
    return "/";
}

} // namespace

TimeLocale TimeLocale::fromLocale(const char *name)
{
    locale_t loc = newlocale(LC_TIME_MASK | LC_CTYPE_MASK, name, static_cast<locale_t>(nullptr));
    const bool own = loc != static_cast<locale_t>(nullptr);
    if (!own)
        loc = newlocale(LC_TIME_MASK | LC_CTYPE_MASK, "C", static_cast<locale_t>(nullptr));

    TimeLocale result;
    result.amDesignator = nl_langinfo_l(AM_STR, loc);
    result.pmDesignator = nl_langinfo_l(PM_STR, loc);
    result.dateSeparator = separatorFromPicture(nl_langinfo_l(D_FMT, loc));
    for (int i = 0; i < 7; ++i) {
        result.abbreviatedDayNames[i] = nl_langinfo_l(static_cast<nl_item>(ABDAY_1 + i), loc);
        result.dayNames[i] = nl_langinfo_l(static_cast<nl_item>(DAY_1 + i), loc);
    }
    for (int i = 0; i < 12; ++i) {
        result.abbreviatedMonthNames[i] = nl_langinfo_l(static_cast<nl_item>(ABMON_1 + i), loc);
        result.monthNames[i] = nl_langinfo_l(static_cast<nl_item>(MON_1 + i), loc);
    }
    // Comes last because nl_langinfo_l returns pointers into the locale's data; the std::string
    // members hold copies by now.
    freelocale(loc);
    return result;
}

const TimeLocale &userTimeLocale()
{
    static const TimeLocale locale = TimeLocale::fromLocale("");
    return locale;
}

} // namespace plat
