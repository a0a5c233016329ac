#pragma once
// Conversions between FILETIME values and calendar fields.

#include <win_types.h>

namespace plat {

// Adds the local zone's offset from UTC at that instant (daylight saving and
// historical offsets included, as the system's zone data gives them). An
// instant before 1601 in local time comes out as a value with its top bit set,
// which FileTimeToSystemTime rejects. Fails only when the zone data cannot
// place the instant.
BOOL FileTimeToLocalFileTime(const FILETIME *lpFileTime, FILETIME *lpLocalFileTime);

// Splits a FILETIME into proleptic Gregorian calendar fields. Fails for values
// of 2^63 and above (those stand for instants before 1601).
BOOL FileTimeToSystemTime(const FILETIME *lpFileTime, SYSTEMTIME *lpSystemTime);

// The inverse of FileTimeToSystemTime; fails for fields outside 1601..30827
// or not naming a real date and time.
BOOL SystemTimeToFileTime(const SYSTEMTIME *lpSystemTime, FILETIME *lpFileTime);

// The present local date and time.
void GetLocalTime(SYSTEMTIME *lpSystemTime);

} // namespace plat
