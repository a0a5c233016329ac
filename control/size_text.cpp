/*
 * Writes a 32-bit size as signed decimal text: 0xFFFFFFFF gives "-1".
 */
#include "size_text.h"

#include <charconv>

namespace quillet::nimbrel {

std::u16string SizeText(plat::DWORD sizeLow)
{
    // The longest text, "-2147483648", takes 11 characters.
    char digits[16];
    const auto result = std::to_chars(digits, digits + sizeof digits, static_cast<std::int32_t>(sizeLow));
    return std::u16string(digits, result.ptr);
}

} // namespace quillet::nimbrel
