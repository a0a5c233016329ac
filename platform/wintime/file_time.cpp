/*
 * Converts between 100-nanosecond counts since 1601 and calendar fields, and reads the clock as
 * local calendar fields. Calendar work is split into whole days, handled by the day-count
 * functions, and the rest of the day, handled by plain arithmetic. The conversions check their
 * input first, and on failure they set the last error, return FALSE and leave the output
 * untouched. The present time goes from clock to UTC count to local count to fields.
 */
#include "file_time.h"

#include "civil_calendar.h"
#include <last_error.h>

#include <chrono>
#include <ctime>

namespace plat {

namespace {

constexpr std::uint64_t kTicksPerSecond = 10'000'000;
constexpr std::uint64_t kTicksPerDay = kTicksPerSecond * 86'400;
// Days from 1601-01-01 to 1970-01-01.
constexpr std::int64_t kDaysFrom1601To1970 = 134'774;

} // namespace

BOOL FileTimeToLocalFileTime(const FILETIME *lpFileTime, FILETIME *lpLocalFileTime)
{
    if (lpFileTime == nullptr || lpLocalFileTime == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::uint64_t utc = fileTimeValue(*lpFileTime);
    // Whole seconds since 1970, rounded down, for the zone look-up.
    const auto unixSeconds
        = static_cast<std::time_t>(static_cast<std::int64_t>(utc / kTicksPerSecond) - kSecondsFrom1601To1970);
    // localtime_r also fills tm_gmtoff, the zone's seconds east of UTC at that instant; 3600 there
    // adds 36,000,000,000 ticks.
    std::tm fields {};
    if (localtime_r(&unixSeconds, &fields) == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Unsigned wrap-around is intended: a result before 1601 keeps its top bit set.
    const auto offsetTicks = static_cast<std::uint64_t>(
        static_cast<std::int64_t>(fields.tm_gmtoff) * static_cast<std::int64_t>(kTicksPerSecond));
    *lpLocalFileTime = makeFileTime(utc + offsetTicks);
    return TRUE;
}

BOOL FileTimeToSystemTime(const FILETIME *lpFileTime, SYSTEMTIME *lpSystemTime)
{
    if (lpFileTime == nullptr || lpSystemTime == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const std::uint64_t value = fileTimeValue(*lpFileTime);
    if (value >= (std::uint64_t { 1 } << 63)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Day 0 is 1601-01-01, while civilFromDays counts from 1970, hence the shift by 134,774 below.
    const std::uint64_t days = value / kTicksPerDay;
    const std::uint64_t rest = value % kTicksPerDay;
    const CivilDate date = civilFromDays(static_cast<std::int64_t>(days) - kDaysFrom1601To1970);
    lpSystemTime->wYear = static_cast<WORD>(date.year);
    lpSystemTime->wMonth = static_cast<WORD>(date.month);
    lpSystemTime->wDay = static_cast<WORD>(date.day);
    // Day 0 gives 1, Monday; day 134,774 (1970-01-01) gives 134,775 % 7 = 4, Thursday.
    lpSystemTime->wDayOfWeek = static_cast<WORD>((days + 1) % 7); // 1601-01-01 was a Monday
    lpSystemTime->wHour = static_cast<WORD>(rest / (kTicksPerSecond * 3600));
    lpSystemTime->wMinute = static_cast<WORD>(rest / (kTicksPerSecond * 60) % 60);
    lpSystemTime->wSecond = static_cast<WORD>(rest / kTicksPerSecond % 60);
    lpSystemTime->wMilliseconds = static_cast<WORD>(rest / 10'000 % 1000);
    return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME *lpSystemTime, FILETIME *lpFileTime)
{
    if (lpSystemTime == nullptr || lpFileTime == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const SYSTEMTIME &st = *lpSystemTime;
    // The month is tested before daysInMonth uses it as an array index. Year 30827 is the last
    // that lies wholly below 2^63 ticks, the limit FileTimeToSystemTime accepts. wDayOfWeek is not
    // looked at.
    if (st.wYear < 1601 || st.wYear > 30827 || st.wMonth < 1 || st.wMonth > 12 || st.wDay < 1
        || st.wDay > daysInMonth(st.wYear, st.wMonth) || st.wHour > 23 || st.wMinute > 59 || st.wSecond > 59
        || st.wMilliseconds > 999) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Cannot be negative, as the year is at least 1601, so the cast to unsigned below keeps its
    // value.
    const std::int64_t days = daysFromCivil(st.wYear, st.wMonth, st.wDay) + kDaysFrom1601To1970;
    const std::uint64_t value = static_cast<std::uint64_t>(days) * kTicksPerDay
        + (std::uint64_t { st.wHour } * 3600 + std::uint64_t { st.wMinute } * 60 + st.wSecond) * kTicksPerSecond
        + std::uint64_t { st.wMilliseconds } * 10'000;
    *lpFileTime = makeFileTime(value);
    return TRUE;
}

void GetLocalTime(SYSTEMTIME *lpSystemTime)
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    // Microseconds times 10 are 100-nanosecond ticks; the clock counts from 1970, so the offset
    // from 1601 is added.
    const auto ticks = std::chrono::duration_cast<std::chrono::microseconds>(now).count() * 10
        + kSecondsFrom1601To1970 * static_cast<std::int64_t>(kTicksPerSecond);
    const FILETIME utc = makeFileTime(static_cast<std::uint64_t>(ticks));
    FILETIME local {};
    // UTC stands in when the zone look-up fails, so the caller still gets a time.
    if (!FileTimeToLocalFileTime(&utc, &local))
        local = utc;
    FileTimeToSystemTime(&local, lpSystemTime);
}

} // namespace plat
