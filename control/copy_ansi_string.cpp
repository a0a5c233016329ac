/*
 * Measures an 8-bit text, copies it with its NUL into a buffer of length + 1, and decodes only the
 * length bytes to UTF-16.
 */
#include "copy_ansi_string.h"

#include "basMain.h"

#include <vector>

namespace quillet::nimbrel {

std::u16string CopyAnsiString(const char *text)
{
    const int length = plat::lstrlenA(text);
    if (length <= 0)
        return {};
    std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
    plat::lstrcpyA(buffer.data(), text);
    return plat::systemAnsiCodePage().toUtf16(std::string_view(buffer.data(), static_cast<std::size_t>(length)));
}

} // namespace quillet::nimbrel
