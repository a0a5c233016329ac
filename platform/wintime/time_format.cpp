/*
 * Writes dates and times as text by walking a picture: one walker handles quoting, copied text and
 * runs of equal letters, and calls back with each run so that the date or time side can write its
 * field. The functions that take a locale check the fields and build a std::string. The two
 * C-style functions add argument checks, the present local time for a null pointer and the copy
 * into the caller's buffer, reporting failure through the last error and a return of 0.
 */
#include "time_format.h"

#include "civil_calendar.h"
#include "file_time.h"
#include <last_error.h>

#include <cstring>

namespace plat {

namespace {

void appendNumber(std::string &out, unsigned value, int minDigits)
{
    // Digits come out lowest first, so the buffer fills from its end. The loop runs once even for
    // 0; 5 with two digits becomes "05", and 2024 with two stays "2024".
    char digits[16];
    char *end = digits + sizeof digits;
    char *p = end;
    do {
        *--p = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (end - p < minDigits)
        *--p = '0';
    out.append(p, end);
}

// Walks a picture, handing runs of one picture letter to `field` and copying
// quoted and other text. `letters` lists the picture letters of this kind.
template <typename Field>
void walkPicture(std::string_view picture, std::string_view letters, std::string &out, Field field)
{
    std::size_t i = 0;
    while (i < picture.size()) {
        const char c = picture[i];
        if (c == '\'') {
            ++i;
            while (i < picture.size()) {
                if (picture[i] == '\'') {
                    // Inside quotes a doubled quote is one quote: "h 'o''clock'" at three gives "3
                    // o'clock". Without a closing quote the rest of the picture is copied.
                    if (i + 1 < picture.size() && picture[i + 1] == '\'') {
                        out.push_back('\'');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                out.push_back(picture[i++]);
            }
            continue;
        }
        if (letters.find(c) != std::string_view::npos) {
            // A run is taken whole whatever its length, so "HHH" is one field, not two.
            std::size_t run = 1;
            while (i + run < picture.size() && picture[i + run] == c)
                ++run;
            field(c, run);
            i += run;
            continue;
        }
        out.push_back(c);
        ++i;
    }
}

bool validDate(const SYSTEMTIME &date)
{
    if (date.wYear < 1601 || date.wYear > 30827 || date.wMonth < 1 || date.wMonth > 12 || date.wDay < 1)
        return false;
    return date.wDay <= daysInMonth(date.wYear, date.wMonth);
}

// Day of the week (0 = Sunday) of a valid date, whatever wDayOfWeek says.
unsigned dayOfWeek(const SYSTEMTIME &date)
{
    // The weekday comes from a round trip through a tick count. The time fields are overwritten
    // because validDate does not cover them and one out of range would make the conversion fail.
    SYSTEMTIME noon = date;
    noon.wHour = 12;
    noon.wMinute = noon.wSecond = noon.wMilliseconds = 0;
    FILETIME ft {};
    SystemTimeToFileTime(&noon, &ft);
    SYSTEMTIME back {};
    FileTimeToSystemTime(&ft, &back);
    return back.wDayOfWeek;
}

void formatDateFields(const TimeLocale &locale, const SYSTEMTIME &date, std::string_view picture,
    std::string_view dateSeparator, std::string &out)
{
    // With an empty separator "/" is no picture letter and the walker copies it as it stands;
    // otherwise each "/" in a run becomes one separator.
    walkPicture(picture, dateSeparator.empty() ? "dMy" : "dMy/", out, [&](char c, std::size_t run) {
        switch (c) {
        case 'd':
            if (run <= 2)
                appendNumber(out, date.wDay, static_cast<int>(run));
            else
                out += run == 3 ? locale.abbreviatedDayNames[dayOfWeek(date)] : locale.dayNames[dayOfWeek(date)];
            break;
        case 'M':
            if (run <= 2)
                appendNumber(out, date.wMonth, static_cast<int>(run));
            else
                out += run == 3 ? locale.abbreviatedMonthNames[date.wMonth - 1] : locale.monthNames[date.wMonth - 1];
            break;
        case 'y':
            // 2005 gives "5" for y, "05" for yy and "2005" for longer runs.
            if (run == 1)
                appendNumber(out, date.wYear % 100u, 1);
            else if (run == 2)
                appendNumber(out, date.wYear % 100u, 2);
            else
                appendNumber(out, date.wYear, 1);
            break;
        case '/':
            for (std::size_t k = 0; k < run; ++k)
                out += dateSeparator;
            break;
        default:
            break;
        }
    });
}

// Copies `text` into the caller's buffer with the conventions shared by both functions.
int deliver(const std::string &text, char *buffer, int capacity)
{
    const auto needed = static_cast<int>(text.size() + 1);
    // The size query comes before the null test, so the buffer may be null when capacity is 0. The
    // count includes the NUL: "12:05" needs 6.
    if (capacity == 0)
        return needed;
    if (buffer == nullptr || capacity < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return needed;
}

bool checkCall(LCID locale, DWORD flags, const char *picture, int capacity)
{
    // Must run before the picture becomes a string_view, which may not be built from a null
    // pointer.
    if (locale != LOCALE_USER_DEFAULT || flags != 0 || picture == nullptr || capacity < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    return true;
}

} // namespace

bool formatTime(const TimeLocale &locale, const SYSTEMTIME &time, std::string_view picture, std::string &out)
{
    // Only the time fields are checked; a failure leaves out untouched.
    if (time.wHour > 23 || time.wMinute > 59 || time.wSecond > 59 || time.wMilliseconds > 999)
        return false;
    out.clear();
    const bool pm = time.wHour >= 12;
    const std::string &designator = pm ? locale.pmDesignator : locale.amDesignator;
    walkPicture(picture, "hHmst", out, [&](char c, std::size_t run) {
        const int digits = run >= 2 ? 2 : 1;
        switch (c) {
        case 'h': {
            // Hours 0 and 12 both show as 12; 13 shows as 1.
            const unsigned hour12 = time.wHour % 12u;
            appendNumber(out, hour12 == 0 ? 12u : hour12, digits);
            break;
        }
        case 'H':
            appendNumber(out, time.wHour, digits);
            break;
        case 'm':
            appendNumber(out, time.wMinute, digits);
            break;
        case 's':
            appendNumber(out, time.wSecond, digits);
            break;
        case 't':
            if (run == 1)
                out += designator.substr(0, designator.empty() ? 0 : 1);
            else
                out += designator;
            break;
        default:
            break;
        }
    });
    return true;
}

bool formatDate(const TimeLocale &locale, const SYSTEMTIME &date, std::string_view picture, std::string &out)
{
    // The month must be in range before it indexes the name tables.
    if (!validDate(date))
        return false;
    out.clear();
    formatDateFields(locale, date, picture, {}, out);
    return true;
}

std::string formatDateGeneral(const TimeLocale &locale, const SYSTEMTIME &date, std::string_view picture)
{
    std::string out;
    // A date out of range gives an empty text, with no error set.
    if (validDate(date))
        formatDateFields(locale, date, picture, locale.dateSeparator, out);
    return out;
}

int GetTimeFormatA(
    LCID Locale, DWORD dwFlags, const SYSTEMTIME *lpTime, const char *lpFormat, char *lpTimeStr, int cchTime)
{
    if (!checkCall(Locale, dwFlags, lpFormat, cchTime))
        return 0;
    // Declared outside the branch because lpTime may point to it until the text is written.
    SYSTEMTIME now {};
    if (lpTime == nullptr) {
        GetLocalTime(&now);
        lpTime = &now;
    }
    std::string text;
    if (!formatTime(userTimeLocale(), *lpTime, lpFormat, text)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return deliver(text, lpTimeStr, cchTime);
}

int GetDateFormatA(
    LCID Locale, DWORD dwFlags, const SYSTEMTIME *lpDate, const char *lpFormat, char *lpDateStr, int cchDate)
{
    if (!checkCall(Locale, dwFlags, lpFormat, cchDate))
        return 0;
    SYSTEMTIME now {};
    if (lpDate == nullptr) {
        GetLocalTime(&now);
        lpDate = &now;
    }
    // Built in full first, so a buffer that is too small is left unwritten rather than filled in
    // part.
    std::string text;
    if (!formatDate(userTimeLocale(), *lpDate, lpFormat, text)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return deliver(text, lpDateStr, cchDate);
}

} // namespace plat
