#pragma once
// A time stamp as the list shows it: the local date "MM/dd/yyyy", a blank and
// the local time "hh:mm:ss tt", or "None" for a stamp in the year 1601.

#include <win_types.h>

#include <string>

namespace quillet::nimbrel {

std::u16string FormatFileTime(const plat::FILETIME &time);

} // namespace quillet::nimbrel
