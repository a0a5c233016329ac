#pragma once
// The fixed-width types and records that the platform functions of this layer
// take and give, laid out as this machine's compiler lays them out.

#include <cstdint>

namespace plat {

using DWORD = std::uint32_t;
using WORD = std::uint16_t;
using BOOL = std::int32_t;
using LCID = std::uint32_t;
using HANDLE = void *;

inline constexpr BOOL TRUE = 1;
inline constexpr BOOL FALSE = 0;

// Error codes this layer reports through GetLastError.
inline constexpr DWORD ERROR_SUCCESS = 0;
inline constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
inline constexpr DWORD ERROR_ACCESS_DENIED = 5;
inline constexpr DWORD ERROR_INVALID_HANDLE = 6;
inline constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr DWORD ERROR_SHARING_VIOLATION = 32;
inline constexpr DWORD ERROR_INVALID_PARAMETER = 87;
inline constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
inline constexpr DWORD ERROR_NO_MORE_ITEMS = 259;

// Seconds between 1601-01-01 (the base of FILETIME, and of Chromium's and
// WebKit's stores) and 1970-01-01 (the base of POSIX time); the one place this
// offset is written down.
inline constexpr std::int64_t kSecondsFrom1601To1970 = 11'644'473'600;

// 100-nanosecond intervals since 1601-01-01 00:00:00 UTC, split in two halves.
struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};

// Calendar fields of one instant; every field 16 bits wide.
struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};

inline constexpr std::uint64_t fileTimeValue(const FILETIME &ft)
{
    return (std::uint64_t { ft.dwHighDateTime } << 32) | ft.dwLowDateTime;
}

inline constexpr FILETIME makeFileTime(std::uint64_t value)
{
    return FILETIME { static_cast<DWORD>(value & 0xFFFFFFFFu), static_cast<DWORD>(value >> 32) };
}

} // namespace plat
