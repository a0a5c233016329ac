#include "format_file_time.h"

#include "basMain.h"

namespace quillet::nimbrel {

namespace {

constexpr int kBufferChars = 255;

// The first `count` bytes of a formatting buffer, decoded from the 8-bit code page.
std::u16string decodePrefix(const char *buffer, int count)
{
    return plat::systemAnsiCodePage().toUtf16(std::string_view(buffer, static_cast<std::size_t>(count)));
}

} // namespace

std::u16string FormatFileTime(const plat::FILETIME &time)
{
    // Where a conversion fails its output keeps these zeros: a failed local
    // conversion reads as 1601 ("None"), failed calendar fields as year 0.
    plat::FILETIME local { 0, 0 };
    plat::SYSTEMTIME fields {};
    plat::FileTimeToLocalFileTime(&time, &local);
    plat::FileTimeToSystemTime(&local, &fields);

    if (fields.wYear == 1601)
        return u"None";

    char buffer[kBufferChars];
    const int timeChars
        = plat::GetTimeFormatA(plat::LOCALE_USER_DEFAULT, 0, &fields, "hh:mm:ss tt", buffer, kBufferChars);
    // A time that cannot be written leaves the time part out, and its blank with it.
    const std::u16string timePart = timeChars > 0 ? decodePrefix(buffer, timeChars - 1) : std::u16string();

    std::u16string datePart;
    const int dateChars
        = plat::GetDateFormatA(plat::LOCALE_USER_DEFAULT, 0, &fields, "MM/dd/yyyy", buffer, kBufferChars);
    if (dateChars > 0) {
        datePart = decodePrefix(buffer, dateChars - 1);
    } else {
        // Fields the date formatter rejects (year 0 after a failed conversion)
        // show the present date instead.
        plat::SYSTEMTIME today {};
        plat::GetLocalTime(&today);
        datePart
            = plat::systemAnsiCodePage().toUtf16(plat::formatDateGeneral(plat::userTimeLocale(), today, "MM/dd/yyyy"));
    }

    if (timeChars <= 0)
        return datePart;
    datePart += u' ';
    datePart += timePart;
    return datePart;
}

} // namespace quillet::nimbrel
