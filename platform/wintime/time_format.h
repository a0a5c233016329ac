#pragma once
// Writing times and dates through pictures, the way the 8-bit locale
// formatting functions do.
//
// Time pictures: h hh (12-hour clock), H HH (24-hour), m mm, s ss, t (first
// character of the AM/PM designator), tt (whole designator).
// Date pictures: d dd ddd dddd, M MM MMM MMMM, y yy yyyy.
// Text in single quotes is copied as it stands ('' is one quote); every other
// character is copied too.

#include "time_locale.h"
#include <win_types.h>

#include <string>
#include <string_view>

namespace plat {

// Locale 0 stands for the user's default locale; no other locale is known.
inline constexpr LCID LOCALE_USER_DEFAULT = 0;

// Return the count of characters written with the NUL, or the needed count
// when cchTime is 0, or 0 on failure (fields out of range, buffer too small,
// unknown locale or flags). A null lpTime formats the present local time.
int GetTimeFormatA(
    LCID Locale, DWORD dwFlags, const SYSTEMTIME *lpTime, const char *lpFormat, char *lpTimeStr, int cchTime);
int GetDateFormatA(
    LCID Locale, DWORD dwFlags, const SYSTEMTIME *lpDate, const char *lpFormat, char *lpDateStr, int cchDate);

// The same pictures over a given locale, for callers and tests that name one.
// Return false when the fields are out of range.
bool formatTime(const TimeLocale &locale, const SYSTEMTIME &time, std::string_view picture, std::string &out);
bool formatDate(const TimeLocale &locale, const SYSTEMTIME &date, std::string_view picture, std::string &out);

// The general date formatter: like formatDate, but "/" stands for the locale's
// date separator.
std::string formatDateGeneral(const TimeLocale &locale, const SYSTEMTIME &date, std::string_view picture);

} // namespace plat
