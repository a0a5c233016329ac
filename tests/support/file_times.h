#pragma once
// FILETIME values from calendar fields and from Unix times, for tables of
// time stamps and for "between start and now" checks.

#include <wintime/file_time.h>

#include <cstdint>
#include <ctime>

namespace quillet::test_support {

// The FILETIME value of a UTC calendar instant.
inline std::uint64_t fileTimeUtc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    const plat::SYSTEMTIME st { static_cast<plat::WORD>(year), static_cast<plat::WORD>(month), 0,
        static_cast<plat::WORD>(day), static_cast<plat::WORD>(hour), static_cast<plat::WORD>(minute),
        static_cast<plat::WORD>(second), 0 };
    plat::FILETIME ft {};
    plat::SystemTimeToFileTime(&st, &ft);
    return plat::fileTimeValue(ft);
}

// One second in FILETIME units (100 ns).
inline constexpr std::uint64_t kFileTimeSecond = 10000000;

// The FILETIME value of a Unix time in seconds.
inline std::uint64_t fileTimeOf(std::int64_t unixSeconds)
{
    return static_cast<std::uint64_t>(unixSeconds + 11644473600LL) * kFileTimeSecond;
}

// The FILETIME value of the current second.
inline std::uint64_t fileTimeNow()
{
    return fileTimeOf(static_cast<std::int64_t>(std::time(nullptr)));
}

} // namespace quillet::test_support
