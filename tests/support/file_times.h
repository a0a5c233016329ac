#pragma once
// FILETIME values from calendar fields, for tables of time stamps.

#include <wintime/file_time.h>

#include <cstdint>

namespace quillet::test {

// The FILETIME value of a UTC calendar instant.
inline std::uint64_t fileTimeUtc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    const plat::SYSTEMTIME st{static_cast<plat::WORD>(year), static_cast<plat::WORD>(month), 0,
                              static_cast<plat::WORD>(day), static_cast<plat::WORD>(hour),
                              static_cast<plat::WORD>(minute), static_cast<plat::WORD>(second), 0};
    plat::FILETIME ft{};
    plat::SystemTimeToFileTime(&st, &ft);
    return plat::fileTimeValue(ft);
}

} // namespace quillet::test
